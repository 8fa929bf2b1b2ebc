/*
 * Rethrows a caught exception to choose its text: AppError is matched before std::exception, whose
 * what() would show only "AppError", and an empty text gives the fallback.
 */
#include "AppError.h"

QString describeError(const std::exception_ptr &error, const QString &fallback)
{
    if (!error)
        return fallback;
    try {
        std::rethrow_exception(error);
    } catch (const AppError &e) {
        const QString text = e.errorDescription();
        return text.isEmpty() ? fallback : text;
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        return text.isEmpty() ? fallback : text;
    } catch (...) {
        return fallback;
    }
}
