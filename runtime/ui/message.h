#pragma once
// The message object: how a window hands a value to the window it opens and back.

#include <QObject>
#include <QPointer>
#include <QString>

namespace dulo::ui {

// What an open passes and a CloseWithReturn leaves: a string, a number or an object.
// A default Parm passes nothing.
struct Parm {
    enum class Kind { None, String, Number, Object };
    Kind kind = Kind::None;
    QString string;
    double number = 0;
    QObject* object = nullptr;

    Parm() = default;
    Parm(const QString& s) : kind(Kind::String), string(s) {}
    Parm(const char* s) : kind(Kind::String), string(QString::fromUtf8(s)) {}
    Parm(double d) : kind(Kind::Number), number(d) {}
    Parm(int d) : kind(Kind::Number), number(d) {}
    Parm(QObject* o) : kind(Kind::Object), object(o) {}
};

// The one message object of the application. An open fills it just before the opened window's
// `open` event runs; a closing response window leaves its answer in it for the opener.
// A window closed without an answer (its control menu, a plain close) leaves it empty:
// `stringParm` null, `doubleParm` 0, `powerObjectParm` null.
struct Message {
    QString stringParm;
    double doubleParm = 0;
    QPointer<QObject> powerObjectParm;

    void clear();
    void set(const Parm& p);  // clears, then stores p in the field of its kind
};

[[nodiscard]] Message& message();

}  // namespace dulo::ui
