/*
 * Defines the logging categories, each with info as its default threshold: debug messages stay off
 * until a rule enables them.
 */
#include "Logging.h"

Q_LOGGING_CATEGORY(lcClient, "vantrel.client", QtInfoMsg)
Q_LOGGING_CATEGORY(lcDecode, "vantrel.decode", QtInfoMsg)
Q_LOGGING_CATEGORY(lcSession, "vantrel.session", QtInfoMsg)
Q_LOGGING_CATEGORY(lcLoad, "vantrel.load", QtInfoMsg)
Q_LOGGING_CATEGORY(lcApp, "vantrel.app", QtInfoMsg)
Q_LOGGING_CATEGORY(lcOps, "vantrel.ops", QtInfoMsg)
