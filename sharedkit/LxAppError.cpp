#include "SharedKit/LxAppError.h"

#include <cstdio>
#include <utility>

void (*LxAppError::theLogCB)(const QString&) = nullptr;

namespace {

LxAppError* copyOf(const LxAppError* cause) {
    return cause ? new LxAppError(*cause) : nullptr;
}

} // namespace

LxAppError::LxAppError()
    : m_category(CategoryNone), m_moduleId(0), m_code(0), m_cause(nullptr) {}

LxAppError::LxAppError(const LxAppError& other)
    : m_category(other.m_category),
      m_moduleId(other.m_moduleId),
      m_code(other.m_code),
      m_cause(copyOf(other.m_cause)),
      m_function(other.m_function),
      m_moduleName(other.m_moduleName),
      m_message(other.m_message) {}

LxAppError::LxAppError(ErrorCategory category, int module, int code, const LxAppError* cause,
                       QString function, QString moduleName, QString message)
    : m_category(category),
      m_moduleId(module),
      m_code(code),
      m_cause(copyOf(cause)),
      m_function(std::move(function)),
      m_moduleName(std::move(moduleName)),
      m_message(std::move(message)) {}

LxAppError& LxAppError::operator=(const LxAppError& other) {
    if (this == &other) return *this;
    // Copy before releasing: `other` may live inside this record's own cause chain.
    LxAppError* cause = copyOf(other.m_cause);
    m_category = other.m_category;
    m_moduleId = other.m_moduleId;
    m_code = other.m_code;
    m_function = other.m_function;
    m_moduleName = other.m_moduleName;
    m_message = other.m_message;
    delete m_cause;
    m_cause = cause;
    return *this;
}

LxAppError::~LxAppError() {
    delete m_cause;
}

void LxAppError::setError(ErrorCategory category, int module, int code, const LxAppError* cause,
                          QString function, QString moduleName, QString message) {
    // Copy before releasing: `cause` may be this record or part of its own cause chain.
    LxAppError* kept = copyOf(cause);
    delete m_cause;
    m_cause = kept;
    m_category = category;
    m_moduleId = module;
    m_code = code;
    m_function = std::move(function);
    m_moduleName = std::move(moduleName);
    m_message = std::move(message);
}

void LxAppError::reset() {
    delete m_cause;
    m_cause = nullptr;
    m_category = CategoryNone;
    m_moduleId = 0;
    m_code = 0;
    m_function.clear();
    m_moduleName.clear();
    m_message.clear();
}

LxAppError::ErrorCategory LxAppError::getCategory() const { return m_category; }
int LxAppError::getModuleId() const { return m_moduleId; }
int LxAppError::getCode() const { return m_code; }
QString LxAppError::getFunction() const { return m_function; }
QString LxAppError::getModuleName() const { return m_moduleName; }
QString LxAppError::getMessage() const { return m_message; }
const LxAppError* LxAppError::getCause() const { return m_cause; }

void LxAppError::logError(const QString& text) {
    if (theLogCB) {
        theLogCB(text);
        return;
    }
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    if (bytes.isEmpty() || bytes.back() != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
}
