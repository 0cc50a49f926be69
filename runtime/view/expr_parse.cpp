// Pass 1: the text of an expression to a tree of nodes.
//
// Precedence, loosest first: or, and, not, comparison, + -, * /, unary minus.

#include "runtime/view/expr_tree.h"

#include <limits>

namespace dulo::view::detail {

namespace {

// Token kinds produced by the lexer. Bad marks a token whose error the lexer has already reported
// through Program::fail, so the parser adds no second message for it.
enum class Tok : std::uint8_t {
    End,
    Number,
    Text,
    Ident,
    ColumnNo,  // #n
    LParen,
    RParen,
    Comma,
    Plus,
    Minus,
    Star,
    Slash,
    Eq,
    Ne,
    Lt,
    Le,
    Gt,
    Ge,
    Bad,
};

// One lexed token. pos and end are offsets into the expression text, with end one past the last
// character, so end - pos is the token's length.
struct Token {
    Tok kind = Tok::End;
    int pos = 0;
    int end = 0;
    QString text;  // identifier as written, or the decoded text literal
    Value value;   // number literal
};

// Numbers are written in ASCII digits. Other digits (full-width １２３, Arabic-Indic …) are no
// part of a number: read as one they would convert to nothing and count as 0.
bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isIdentStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}

// Uses QChar::isLetterOrNumber, so unlike isDigit it accepts any Unicode digit after the first
// character: "x１" is a single identifier.
bool isIdentPart(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Turns the text into tokens one at a time, on demand. s_ is a reference, so the string must
// outlive the lexer. Errors go to program_.fail, and the token comes back as Bad.
class Lexer {
  public:
    Lexer(const QString& text, Program& program) : s_(text), program_(program) {}

    // Keywords such as and, or, not, for and a/d are not recognised here; they arrive as Ident
    // tokens and the parser matches them without regard to case.
    Token next() {
        skipBlanks();
        Token t;
        t.pos = i_;
        if (i_ >= s_.size()) {
            t.kind = Tok::End;
            t.end = i_;
            return t;
        }
        const QChar c = s_[i_];
        // A leading '.' starts a number only when a digit follows, so ".5" lexes as 0.5. A lone
        // "." falls through to lexOperator and becomes Bad.
        if (isDigit(c) || (c == QLatin1Char('.') && i_ + 1 < s_.size() && isDigit(s_[i_ + 1]))) {
            lexNumber(t);
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            lexText(t, c);
        } else if (isIdentStart(c)) {
            const int start = i_;
            while (i_ < s_.size() && isIdentPart(s_[i_])) {
                ++i_;
            }
            t.kind = Tok::Ident;
            t.text = s_.mid(start, i_ - start);
        } else if (c == QLatin1Char('#') && i_ + 1 < s_.size() && isDigit(s_[i_ + 1])) {
            ++i_;
            const int start = i_;
            while (i_ < s_.size() && isDigit(s_[i_])) {
                ++i_;
            }
            t.kind = Tok::ColumnNo;
            bool ok = false;
            const int n = s_.mid(start, i_ - start).toInt(&ok);
            t.value = Value::integer(ok ? n : 0);
        } else {
            lexOperator(t, c);
        }
        t.end = i_;
        return t;
    }

  private:
    void skipBlanks() {
        while (i_ < s_.size() && (s_[i_] == QLatin1Char(' ') || s_[i_] == QLatin1Char('\t') ||
                                  s_[i_] == QLatin1Char('\r') || s_[i_] == QLatin1Char('\n'))) {
            ++i_;
        }
    }

    // "12" becomes the integer 12. "12.5" and "12." set fraction and become doubles. A whole
    // number too large for qint64 makes toLongLong fail, so it is also read as a double. "1.2.3"
    // lexes as 1.2 followed by .3.
    void lexNumber(Token& t) {
        const int start = i_;
        bool fraction = false;
        while (i_ < s_.size() && isDigit(s_[i_])) {
            ++i_;
        }
        if (i_ < s_.size() && s_[i_] == QLatin1Char('.')) {
            fraction = true;
            ++i_;
            while (i_ < s_.size() && isDigit(s_[i_])) {
                ++i_;
            }
        }
        const QString digits = s_.mid(start, i_ - start);
        t.kind = Tok::Number;
        bool ok = false;
        const qint64 whole = fraction ? 0 : digits.toLongLong(&ok);
        t.value = ok ? Value::integer(whole) : Value::number(digits.toDouble());
    }

    // Texts between double or single quotes; a tilde escapes the next character
    // (~" ~' ~~), and ~n ~r ~t stand for line feed, carriage return and tab.
    void lexText(Token& t, QChar quote) {
        // start is the opening quote, and it is where an unterminated text is reported. Only the
        // quote that opened the text closes it, so 'say "hi"' keeps its inner double quotes.
        const int start = i_;
        ++i_;
        QString out;
        while (i_ < s_.size()) {
            const QChar c = s_[i_];
            if (c == quote) {
                ++i_;
                t.kind = Tok::Text;
                t.text = out;
                return;
            }
            // A tilde as the very last character has nothing to escape. It is kept as is, and the
            // text then ends without its closing quote.
            if (c == QLatin1Char('~') && i_ + 1 < s_.size()) {
                const QChar e = s_[i_ + 1];
                if (e == QLatin1Char('n')) {
                    out += QLatin1Char('\n');
                } else if (e == QLatin1Char('r')) {
                    out += QLatin1Char('\r');
                } else if (e == QLatin1Char('t')) {
                    out += QLatin1Char('\t');
                } else {
                    out += e;
                }
                i_ += 2;
                continue;
            }
            out += c;
            ++i_;
        }
        t.kind = Tok::Bad;
        program_.fail(QStringLiteral("unterminated text"), start);
    }

    void lexOperator(Token& t, QChar c) {
        // n is a null QChar at the end of the text, so a trailing '<' or '>' lexes as Lt or Gt.
        const QChar n = i_ + 1 < s_.size() ? s_[i_ + 1] : QChar();
        int width = 1;
        switch (c.unicode()) {
            case '(':
                t.kind = Tok::LParen;
                break;
            case ')':
                t.kind = Tok::RParen;
                break;
            case ',':
                t.kind = Tok::Comma;
                break;
            case '+':
                t.kind = Tok::Plus;
                break;
            case '-':
                t.kind = Tok::Minus;
                break;
            case '*':
                t.kind = Tok::Star;
                break;
            case '/':
                t.kind = Tok::Slash;
                break;
            // A single '=' is equality. "==" lexes as two Eq tokens, and "!=" fails on '!'.
            case '=':
                t.kind = Tok::Eq;
                break;
            case '<':
                if (n == QLatin1Char('>')) {
                    t.kind = Tok::Ne;
                    width = 2;
                } else if (n == QLatin1Char('=')) {
                    t.kind = Tok::Le;
                    width = 2;
                } else {
                    t.kind = Tok::Lt;
                }
                break;
            case '>':
                if (n == QLatin1Char('=')) {
                    t.kind = Tok::Ge;
                    width = 2;
                } else {
                    t.kind = Tok::Gt;
                }
                break;
            default:
                t.kind = Tok::Bad;
                program_.fail(QStringLiteral("unexpected character '%1'").arg(c), i_);
                break;
        }
        // width is added even for a Bad token, so the lexer always moves past the offending
        // character.
        i_ += width;
    }

    const QString& s_;
    Program& program_;
    int i_ = 0;
};

// Case-insensitive, so "AND", "And" and "and" all match.
bool isKeyword(const Token& t, const char* word) {
    return t.kind == Tok::Ident && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// A recursive-descent parser with one function per precedence level. Each function returns the
// index of the node it added through p_.add, or -1 once parsing has failed. tok_ always holds the
// next token not yet consumed.
class Parser {
  public:
    // Reads the first token at once, so current() and atEnd() are valid before any parsing. p_ is
    // declared before lex_, so the program's text exists when the lexer binds to it.
    explicit Parser(Program& program) : p_(program), lex_(program.text, program) { advance(); }

    int expression() {
        const Nesting nesting(*this);
        return nesting.ok ? orExpr() : -1;
    }

    bool atEnd() const { return tok_.kind == Tok::End; }
    const Token& current() const { return tok_; }
    // Saves the end of the token being consumed before reading the next, which is what
    // previousEnd() returns.
    void advance() {
        prevEnd_ = tok_.end;
        tok_ = lex_.next();
    }
    // Where the last token taken ends.
    int previousEnd() const { return prevEnd_; }

    // Stays silent for Bad, since the lexer has already reported it. End is reported at its pos,
    // which is the length of the text.
    void unexpected() {
        if (tok_.kind == Tok::End) {
            p_.fail(QStringLiteral("unexpected end of expression"), tok_.pos);
        } else if (tok_.kind != Tok::Bad) {
            p_.fail(QStringLiteral("syntax error near '%1'")
                        .arg(p_.text.mid(tok_.pos, tok_.end - tok_.pos)),
                    tok_.pos);
        }
    }

  private:
    // Bounds the parser's own recursion (parentheses, not, signs) so that no text, however
    // hostile, can exhaust the stack.
    struct Nesting {
        // The counter is raised even when the limit is passed, and the destructor always lowers
        // it, so depth stays balanced as the recursion unwinds.
        explicit Nesting(Parser& parser) : p(parser) {
            ok = ++p.nesting_ <= kMaxDepth;
            if (!ok) {
                p.p_.fail(QStringLiteral("expression too deeply nested"), p.tok_.pos);
            }
        }
        ~Nesting() { --p.nesting_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        Parser& p;
        bool ok = false;
    };

    int binary(Op op, int pos, int left, int right) {
        Node n;
        n.op = op;
        n.pos = pos;
        // The third child slot is unused for binary nodes and set to -1.
        n.kid = {left, right, -1};
        n.argc = 2;
        return p_.add(std::move(n));
    }

    int unary(Op op, int pos, int operand) {
        Node n;
        n.op = op;
        n.pos = pos;
        n.kid = {operand, -1, -1};
        n.argc = 1;
        return p_.add(std::move(n));
    }

    // Left-associative: "a or b or c" becomes Or(Or(a, b), c). The failed() check stops the loop
    // after the first error.
    int orExpr() {
        int left = andExpr();
        while (!p_.failed() && isKeyword(tok_, "or")) {
            const int pos = tok_.pos;
            advance();
            left = binary(Op::Or, pos, left, andExpr());
        }
        return left;
    }

    int andExpr() {
        int left = notExpr();
        while (!p_.failed() && isKeyword(tok_, "and")) {
            const int pos = tok_.pos;
            advance();
            left = binary(Op::And, pos, left, notExpr());
        }
        return left;
    }

    // "not not x" recurses once for each not, and each level counts against the nesting limit.
    int notExpr() {
        if (isKeyword(tok_, "not")) {
            const int pos = tok_.pos;
            advance();
            const Nesting nesting(*this);
            return nesting.ok ? unary(Op::Not, pos, notExpr()) : -1;
        }
        return comparison();
    }

    // A comparison does not chain. In "a < b < c", only "a < b" is taken, and the second '<' is
    // left for the caller, where parse reports "syntax error near '<'".
    int comparison() {
        const int left = additive();
        Op op;
        switch (tok_.kind) {
            case Tok::Eq:
                op = Op::Eq;
                break;
            case Tok::Ne:
                op = Op::Ne;
                break;
            case Tok::Lt:
                op = Op::Lt;
                break;
            case Tok::Le:
                op = Op::Le;
                break;
            case Tok::Gt:
                op = Op::Gt;
                break;
            case Tok::Ge:
                op = Op::Ge;
                break;
            default:
                return left;
        }
        const int pos = tok_.pos;
        advance();
        return binary(op, pos, left, additive());
    }

    // "a - b - c" becomes Sub(Sub(a, b), c).
    int additive() {
        int left = multiplicative();
        while (!p_.failed() && (tok_.kind == Tok::Plus || tok_.kind == Tok::Minus)) {
            const Op op = tok_.kind == Tok::Plus ? Op::Add : Op::Sub;
            const int pos = tok_.pos;
            advance();
            left = binary(op, pos, left, multiplicative());
        }
        return left;
    }

    int multiplicative() {
        int left = signedTerm();
        while (!p_.failed() && (tok_.kind == Tok::Star || tok_.kind == Tok::Slash)) {
            const Op op = tok_.kind == Tok::Star ? Op::Mul : Op::Div;
            const int pos = tok_.pos;
            advance();
            left = binary(op, pos, left, signedTerm());
        }
        return left;
    }

    // A sign binds tighter than * and /, so "-a * b" is Mul(Neg(a), b). A unary plus adds no node,
    // and "--x" becomes Neg(Neg(x)).
    int signedTerm() {
        if (tok_.kind != Tok::Minus && tok_.kind != Tok::Plus) {
            return primary();
        }
        const Nesting nesting(*this);
        if (!nesting.ok) {
            return -1;
        }
        const bool minus = tok_.kind == Tok::Minus;
        const int pos = tok_.pos;
        advance();
        const int operand = signedTerm();
        return minus ? unary(Op::Neg, pos, operand) : operand;
    }

    int primary() {
        Node n;
        n.pos = tok_.pos;
        switch (tok_.kind) {
            case Tok::Number:
                n.op = Op::Const;
                n.constant = tok_.value;
                n.type = Type::Number;
                advance();
                return p_.add(std::move(n));
            case Tok::Text:
                n.op = Op::Const;
                n.constant = Value::text(tok_.text);
                n.type = Type::Text;
                advance();
                return p_.add(std::move(n));
            case Tok::ColumnNo:
                n.op = Op::Column;
                // Column numbers are written from 1 but stored from 0, so "#1" refers to column 0.
                n.column = int(tok_.value.l) - 1;
                advance();
                return p_.add(std::move(n));
            // The inner expression goes through expression(), so each level of parentheses counts
            // toward the nesting limit. The closing token is consumed even after an error.
            case Tok::LParen: {
                advance();
                const int inner = expression();
                if (!p_.failed() && tok_.kind != Tok::RParen) {
                    unexpected();
                }
                advance();
                return inner;
            }
            case Tok::Ident:
                // and, or and not cannot be names. That is why "a = not b" fails here with "syntax
                // error near 'not'", while "a = (not b)" parses.
                if (isKeyword(tok_, "and") || isKeyword(tok_, "or") || isKeyword(tok_, "not")) {
                    break;
                }
                n.name = tok_.text;
                advance();
                if (tok_.kind == Tok::LParen) {
                    return call(std::move(n));
                }
                n.op = Op::Name;
                return p_.add(std::move(n));
            default:
                break;
        }
        unexpected();
        return -1;
    }

    // name( [arg {, arg}] [for all | for group n] )
    int call(Node n) {
        n.op = Op::Call;
        advance();  // (
        std::vector<int> args;
        if (tok_.kind != Tok::RParen) {
            for (;;) {
                args.push_back(expression());
                if (p_.failed()) {
                    return -1;
                }
                if (isKeyword(tok_, "for")) {
                    forClause(n);
                    if (p_.failed()) {
                        return -1;
                    }
                }
                if (tok_.kind != Tok::Comma) {
                    break;
                }
                advance();
            }
        }
        if (tok_.kind != Tok::RParen) {
            unexpected();
            return -1;
        }
        advance();
        // This check guards the uint8_t cast and the writes into the fixed-size kid array. Extra
        // arguments are reported at the function name.
        if (args.size() > n.kid.size()) {
            p_.fail(QStringLiteral("wrong number of arguments to '%1'").arg(n.name), n.pos);
            return -1;
        }
        n.argc = std::uint8_t(args.size());
        for (std::size_t i = 0; i < args.size(); ++i) {
            n.kid[i] = args[i];
        }
        return p_.add(std::move(n));
    }

    // groupPos is the offset of "for". "for all" sets group 0, and "for group 2" sets 2. "group
    // 0", "group 1.5" and "group x" are all rejected, because the number must be a whole literal
    // between 1 and INT_MAX.
    void forClause(Node& n) {
        n.groupPos = tok_.pos;
        advance();
        if (isKeyword(tok_, "all")) {
            n.group = 0;
            advance();
            return;
        }
        if (isKeyword(tok_, "group")) {
            advance();
            if (tok_.kind == Tok::Number && tok_.value.kind == Value::Kind::Long &&
                tok_.value.l >= 1 && tok_.value.l <= std::numeric_limits<int>::max()) {
                n.group = int(tok_.value.l);
                advance();
                return;
            }
        }
        unexpected();
    }

    Program& p_;
    Lexer lex_;
    Token tok_;
    int prevEnd_ = 0;
    int nesting_ = 0;
};

}  // namespace

// The root node index goes into program.root. Blank text, such as only spaces, fails as "empty
// expression" at offset 0. Any token left over, as in "a b", becomes "syntax error near 'b'".
void parse(Program& program) {
    Parser parser(program);
    if (parser.atEnd() && !program.failed()) {
        program.fail(QStringLiteral("empty expression"), 0);
        return;
    }
    program.root = parser.expression();
    if (!program.failed() && !parser.atEnd()) {
        parser.unexpected();
    }
}

// Parses a comma-separated list of expressions, each optionally followed by A or D. For each item
// it records only the text span start..end, which ends before the direction letter. For example,
// "#2 d, name" gives [0, 2) descending and "name" ascending. The nodes are added to program, but
// no root is set.
std::vector<SortItem> parseSortList(Program& program) {
    std::vector<SortItem> items;
    Parser parser(program);
    while (!program.failed() && !parser.atEnd()) {
        SortItem item;
        item.start = parser.current().pos;
        parser.expression();
        item.end = parser.previousEnd();
        if (program.failed()) {
            break;
        }
        // The direction: "A" or "D"; left out before a comma or at the end, it is ascending.
        const Token& t = parser.current();
        // The direction is read only after a complete expression. So "a" alone is the name a,
        // while "a a" is the name a sorted ascending.
        if (isKeyword(t, "a") || isKeyword(t, "d")) {
            item.ascending = isKeyword(t, "a");
            parser.advance();
        } else if (t.kind != Tok::Comma && t.kind != Tok::End) {
            parser.unexpected();
            break;
        }
        items.push_back(item);
        // A trailing comma, as in "x,", is reported as "unexpected end of expression". The item
        // before it has already been added.
        if (parser.current().kind == Tok::Comma) {
            parser.advance();
            if (parser.atEnd()) {
                parser.unexpected();
            }
        }
    }
    return items;
}

}  // namespace dulo::view::detail
