#include "runtime/ui/richtext.h"

#include <QScrollBar>
#include <QTextBlock>

#include "runtime/text/gbk.h"

namespace dulo::ui {

namespace {

// The character offset in `line` where GBK byte position `pos` (from 1) starts; a position
// past the end answers the line's length.
int charAtByte(const QString& line, int pos) {
    int bytes = 0;
    for (int i = 0; i < line.size(); ++i) {
        if (bytes >= pos - 1) {
            return i;
        }
        bytes += text::gbkWidth(QStringView(line).mid(i, 1));
    }
    return static_cast<int>(line.size());
}

// The characters of `line` that lie wholly within byte positions 1..pos.
int charsWithinBytes(const QString& line, int pos) {
    int bytes = 0;
    int i = 0;
    for (; i < line.size(); ++i) {
        const int w = text::gbkWidth(QStringView(line).mid(i, 1));
        if (bytes + w > pos) {
            break;
        }
        bytes += w;
    }
    return i;
}

}  // namespace

RichText::RichText(Window* w, const Rect& r, int tabOrder)
    : QPlainTextEdit(workspaceOf(w)), Control(this, w, r, tabOrder) {
    // One line of the document is one line on the screen, so line numbers and scrolling
    // by lines mean the same thing.
    setLineWrapMode(QPlainTextEdit::NoWrap);
    place();
}

int RichText::insertDocument(const QString& file, bool clear) {
    QStringList lines;
    QString path = file;
    path.replace(u'\\', u'/');
    if (!text::readGbkLines(path, &lines)) {
        return -1;
    }
    const QString body = lines.join(u'\n');
    if (clear) {
        setPlainText(body);
    } else {
        insertPlainText(body);
    }
    return 1;
}

void RichText::setDisplayOnly(bool on) {
    setReadOnly(on);
}

int RichText::lineCount() const {
    return document()->blockCount();
}

int RichText::selectText(int fromLine, int fromChar, int toLine, int toChar) {
    const QTextBlock from = document()->findBlockByNumber(fromLine - 1);
    const QTextBlock to = document()->findBlockByNumber(toLine - 1);
    if (!from.isValid() || !to.isValid() || fromChar < 1 || toChar < 1) {
        return -1;
    }
    // Positions count GBK bytes, as the original control did; a character that straddles the
    // end position is left out and a selection stops at the end of its line.
    const int start = from.position() + charAtByte(from.text(), fromChar);
    const int end = to.position() + charsWithinBytes(to.text(), toChar);
    QTextCursor c(document());
    c.setPosition(start);
    c.setPosition(std::max(start, end), QTextCursor::KeepAnchor);
    setTextCursor(c);
    ensureCursorVisible();
    return static_cast<int>(c.selectedText().size());
}

QString RichText::selectedText() const {
    return textCursor().selectedText();
}

int RichText::selectedLine() const {
    return textCursor().blockNumber() + 1;
}

void RichText::scroll(int lines) {
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + lines);
}

int RichText::firstVisibleLine() const {
    return verticalScrollBar()->value() + 1;
}

}  // namespace dulo::ui
