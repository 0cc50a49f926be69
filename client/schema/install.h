#pragma once

#include <QString>

namespace dulo::schema {

// A first password for the administrator: `length` capitals and digits from a secure random
// source (typed letters turn into capitals at the login, so no small letters).
[[nodiscard]] QString generatePassword(int length = 8);

// Why `password` cannot be the administrator's first password, or an empty text when it can.
[[nodiscard]] QString passwordProblem(const QString& password);

// Makes the working folder `folder` (and the folder itself when missing): the delivered
// database, dulo.ini with the default settings (an existing one is kept), every file below
// `filesFolder` when that folder exists, and the empty folder backup/. Refuses a folder that
// already has a database. False with `error` set.
[[nodiscard]] bool installWorkingFolder(const QString& folder, const QString& adminPassword,
                                        const QString& filesFolder, QString* error);

}  // namespace dulo::schema
