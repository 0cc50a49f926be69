-- The rows every installation starts with. The administrator's row is added by the installer,
-- with the password it is given.

INSERT INTO bill_type (bt_id, bt_name, bt_next_bino) VALUES ('01', '货品入库单', '0100000001');
INSERT INTO bill_type (bt_id, bt_name, bt_next_bino) VALUES ('02', '货品出库单', '0200000001');
INSERT INTO bill_type (bt_id, bt_name, bt_next_bino) VALUES ('03', '退货入库单', '0300000001');
INSERT INTO bill_type (bt_id, bt_name, bt_next_bino) VALUES ('04', '退货出库单', '0400000001');
INSERT INTO bill_type (bt_id, bt_name, bt_next_bino) VALUES ('05', '借调出库单', '0500000001');
INSERT INTO bill_type (bt_id, bt_name, bt_next_bino) VALUES ('06', '返还入库单', '0600000001');
INSERT INTO bill_type (bt_id, bt_name, bt_next_bino) VALUES ('07', '货品盘点单', '0700000001');
INSERT INTO bill_type (bt_id, bt_name, bt_next_bino) VALUES ('08', '库存调拨单', '0800000001');

INSERT INTO system_status (id, work_date, mtrl_fj2, bd_fj1, bd_fj2, mtrl_mng_style, bill_mng_style)
VALUES (1, now(), '未用', '生产批号', '生产日期', NULL, NULL);
