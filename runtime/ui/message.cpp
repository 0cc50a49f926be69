/*
 * Keeps the one application-wide message object, made on first use; set() clears all three fields
 * first, so only the field of the Parm's kind holds a value afterwards.
 */
#include "runtime/ui/message.h"

namespace dulo::ui {

void Message::clear() {
    stringParm = QString();
    doubleParm = 0;
    powerObjectParm = nullptr;
}

void Message::set(const Parm& p) {
    clear();
    switch (p.kind) {
        case Parm::Kind::None:
            break;
        case Parm::Kind::String:
            stringParm = p.string;
            break;
        case Parm::Kind::Number:
            doubleParm = p.number;
            break;
        case Parm::Kind::Object:
            powerObjectParm = p.object;
            break;
    }
}

Message& message() {
    static Message m;
    return m;
}

}  // namespace dulo::ui
