#pragma once

#include <QLoggingCategory>

// One category per area; QT_LOGGING_RULES turns each on or off ("vantrel.session.debug=true"). What goes into
// any of them is method, path, status, sizes and counts: never a password, a cookie, a token or a form body.

/// Requests and their outcomes (method, path, status, time, why a transfer failed).
Q_DECLARE_LOGGING_CATEGORY(lcClient)
/// Why a reply did not decode, in the technical terms the user is not shown: our record names, the JSON
/// parser's own words and offsets; never a body. At debug level, so that readers fed junk on purpose stay quiet.
Q_DECLARE_LOGGING_CATEGORY(lcDecode)
/// The signed-in session: cookies refused or restored (at debug level, as hostile replies feed it junk), secure
/// storage.
Q_DECLARE_LOGGING_CATEGORY(lcSession)
/// The screens' loads: started, joined, superseded, abandoned, ended (a model's class name and the outcome).
Q_DECLARE_LOGGING_CATEGORY(lcLoad)
/// The application's start-up and its QML.
Q_DECLARE_LOGGING_CATEGORY(lcApp)
/// The operations center: why a section's load or write failed, in the words the toast shows.
Q_DECLARE_LOGGING_CATEGORY(lcOps)
