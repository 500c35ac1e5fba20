#ifndef SHAREDKIT_LXAPPERROR_H
#define SHAREDKIT_LXAPPERROR_H

#if defined(SHAREDKIT_BUILDING)
#define SHAREDKIT_EXPORT __attribute__((visibility("default")))
#else
#define SHAREDKIT_EXPORT
#endif

#include <QString>

#include <mutex>

// An error record: category, module, code and texts, with an optional cause that the
// record owns (a deep copy of what the caller passed, so callers may pass a local record).
// Each call is atomic, so threads sharing a record never corrupt it; they may still read
// what another thread wrote, and a pointer from getCause() lasts only until the next change.
class SHAREDKIT_EXPORT LxAppError {
public:
    enum ErrorCategory {
        CategoryNone = 0,
        CategoryInfo = 1,
        CategoryWarning = 2,
        CategoryError = 3
    };

    LxAppError();
    LxAppError(const LxAppError& other);
    LxAppError(ErrorCategory category, int module, int code, const LxAppError* cause,
               QString function, QString moduleName, QString message);
    LxAppError& operator=(const LxAppError& other);
    virtual ~LxAppError();

    void setError(ErrorCategory category, int module, int code, const LxAppError* cause,
                  QString function, QString moduleName, QString message);
    // Code 0, category none, no cause, empty texts.
    void reset();

    ErrorCategory getCategory() const;
    int getModuleId() const;
    int getCode() const;
    QString getFunction() const;
    QString getModuleName() const;
    QString getMessage() const;
    // The kept cause, null when there is none; owned by this record.
    const LxAppError* getCause() const;

    // Hands the text to theLogCB when one is installed, else writes it to standard error.
    static void logError(const QString& text);
    static void (*theLogCB)(const QString&);

private:
    ErrorCategory m_category;
    int m_moduleId;
    int m_code;
    LxAppError* m_cause;
    QString m_function;
    QString m_moduleName;
    QString m_message;
    mutable std::mutex m_mutex;
};

#endif
