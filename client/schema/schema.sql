-- The tables of the stock system. No column names a collation, so any SQLite tool can open, check
-- and query the file; statements that sort or compare texts ask for GBK byte order themselves
-- (COLLATE gbk, registered on every connection of the program). char(n) widths are GBK bytes and
-- are kept by the program, not by the engine. Long columns are integer, number columns double,
-- dates and datetimes are texts in their sortable form.

CREATE TABLE mtrl_class (
    mc_id      integer NOT NULL PRIMARY KEY,
    mc_name    char(12),
    mc_level   integer,
    mc_order   integer
);

CREATE TABLE mtrl_coding (
    mtrl_id      char(6) NOT NULL PRIMARY KEY,
    mtrl_name    char(12),
    mtrl_fj1     char(20),
    mtrl_units   char(4),
    mtrl_mcid    integer,
    mtrl_unitsf  char(4),
    mtrl_convdig double,
    mtrl_fj2     char(20),
    mtrl_fj3     char(20)
);

CREATE TABLE store_coding (
    sc_id   char(3) NOT NULL PRIMARY KEY,
    sc_name char(10),
    sc_addr char(20),
    sc_tele char(12),
    sc_rmk  char(10)
);

CREATE TABLE employee_coding (
    emp_id   char(3) NOT NULL PRIMARY KEY,
    emp_name char(10),
    emp_sex  char(2),
    emp_duty char(4),
    emp_dept char(10),
    emp_tele char(12),
    emp_rmk  char(20)
);

CREATE TABLE mtrl_store (
    mtrl_id    char(6) NOT NULL,
    sc_id      char(3) NOT NULL,
    ms_qntty   double,
    tg_qntty   double,
    qntty_up   double,
    qntty_down double,
    uprice     double,
    PRIMARY KEY (mtrl_id, sc_id)
);

CREATE TABLE mtrl_price (
    mtrl_id char(6) NOT NULL PRIMARY KEY,
    bprice  double,
    sprice1 double
);

CREATE TABLE bill_type (
    bt_id        char(2) NOT NULL PRIMARY KEY,
    bt_name      char(10),
    bt_next_bino char(10)
);

CREATE TABLE curr_bill (
    bi_no       char(10) NOT NULL PRIMARY KEY,
    bt_id       char(2),
    bi_date     date,
    sc_id       char(3),
    sc_deptid   char(3),
    bi_dept     char(30),
    bi_handle   char(10),
    sc_handle   char(10),
    bi_master   char(10),
    sc_master   char(10),
    bi_operator char(10),
    bi_rmk      char(30),
    bi_status   integer
);

-- Lines go with their header: deleting a current bill deletes its lines in the same statement.
CREATE TABLE curr_bill_detail (
    bi_no     char(10) NOT NULL REFERENCES curr_bill (bi_no) ON DELETE CASCADE,
    bd_item   integer NOT NULL,
    mtrl_id   char(6),
    bd_units  char(4),
    bd_qntty  double,
    bd_uprice double,
    bd_fj1    char(20),
    bd_fj2    char(20),
    bd_rmk    char(20),
    PRIMARY KEY (bi_no, bd_item)
);

CREATE TABLE bill (
    bi_no       char(10) NOT NULL PRIMARY KEY,
    bt_id       char(2),
    bi_date     date,
    sc_id       char(3),
    sc_deptid   char(3),
    bi_dept     char(30),
    bi_handle   char(10),
    sc_handle   char(10),
    bi_master   char(10),
    sc_master   char(10),
    bi_operator char(10),
    bi_rmk      char(30),
    bi_status   integer
);

CREATE TABLE bill_detail (
    bi_no     char(10) NOT NULL REFERENCES bill (bi_no) ON DELETE CASCADE,
    bd_item   integer NOT NULL,
    mtrl_id   char(6),
    bd_units  char(4),
    bd_qntty  double,
    bd_uprice double,
    bd_fj1    char(20),
    bd_fj2    char(20),
    bd_rmk    char(20),
    PRIMARY KEY (bi_no, bd_item)
);

CREATE TABLE product (
    prd_id    char(6) NOT NULL PRIMARY KEY,
    prd_qntty double
);

CREATE TABLE product_detail (
    prd_id         char(6) NOT NULL REFERENCES product (prd_id) ON DELETE CASCADE,
    mtrl_id        char(6) NOT NULL,
    prd_mtrl_qntty double,
    PRIMARY KEY (prd_id, mtrl_id)
);

CREATE TABLE operators (
    op_id   integer NOT NULL PRIMARY KEY,
    op_name char(10),
    op_pswd varchar(128)
);

CREATE TABLE oprt_power (
    oprt_id integer NOT NULL UNIQUE,
    op_id   integer NOT NULL,
    sc_id   char(3) NOT NULL,
    PRIMARY KEY (op_id, sc_id)
);

CREATE TABLE curr_online_op (
    id        integer NOT NULL,
    op_id     integer NOT NULL,
    login_dt  datetime,
    logout_dt datetime,
    curr_dt   datetime,
    PRIMARY KEY (op_id, id)
);

CREATE TABLE system_status (
    id             integer NOT NULL PRIMARY KEY,
    work_date      datetime,
    mtrl_fj2       char(20),
    bd_fj1         char(20),
    bd_fj2         char(20),
    mtrl_mng_style text,
    bill_mng_style text
);

-- Lookups by the columns the bill lists and the stock queries filter on.
CREATE INDEX curr_bill_date ON curr_bill (bi_date);
CREATE INDEX bill_date ON bill (bi_date);
-- The statistics reads the bills of one kind in a period.
CREATE INDEX bill_kind_date ON bill (bt_id, bi_date);
CREATE INDEX bill_detail_mtrl ON bill_detail (mtrl_id);
CREATE INDEX curr_bill_detail_mtrl ON curr_bill_detail (mtrl_id);
CREATE INDEX operators_name ON operators (op_name);
