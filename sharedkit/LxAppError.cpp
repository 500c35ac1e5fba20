/*
 * Keeps one error record: a category, a module id, a code, three strings and an optional cause,
 * with a per-object mutex guarding each read and write. Constructors, assignment and setError
 * deep-copy the given cause through copyOf, so every record owns its whole cause chain and the
 * destructor frees it. reset returns a record to the default-constructed state. The getters lock
 * and return values, but getCause returns a pointer into the owned chain that stays valid only
 * until the next setError, reset, assignment or destruction of that record.
 */
#include "SharedKit/LxAppError.h"

#include <cstdio>
#include <utility>

// Static log hook shared by the whole process and read by logError without any lock; while it is
// null, logError writes to stderr instead.
void (*LxAppError::theLogCB)(const QString&) = nullptr;

namespace {

// The copy constructor recurses through the cause's own m_cause, so a chain of n records costs n
// allocations; a null cause gives null.
LxAppError* copyOf(const LxAppError* cause) {
    return cause ? new LxAppError(*cause) : nullptr;
}

using Lock = std::lock_guard<std::mutex>;

} // namespace

LxAppError::LxAppError()
    : m_category(CategoryNone), m_moduleId(0), m_code(0), m_cause(nullptr) {}

// Delegating to the default constructor first leaves m_cause null, so the object is valid before
// any field is copied; only other's mutex is taken.
LxAppError::LxAppError(const LxAppError& other) : LxAppError() {
    Lock lock(other.m_mutex);
    m_category = other.m_category;
    m_moduleId = other.m_moduleId;
    m_code = other.m_code;
    m_cause = copyOf(other.m_cause);
    m_function = other.m_function;
    m_moduleName = other.m_moduleName;
    m_message = other.m_message;
}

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
    // Copy first, under other's lock only: `other` may live inside this record's own cause
    // chain, and holding both locks at once could deadlock against the reverse assignment.
    LxAppError copy(other);
    // After the swaps the old fields, including the old cause chain, sit in copy; copy is
    // destroyed after the lock guard, so the old chain is freed with m_mutex already released.
    Lock lock(m_mutex);
    std::swap(m_category, copy.m_category);
    std::swap(m_moduleId, copy.m_moduleId);
    std::swap(m_code, copy.m_code);
    std::swap(m_cause, copy.m_cause);
    std::swap(m_function, copy.m_function);
    std::swap(m_moduleName, copy.m_moduleName);
    std::swap(m_message, copy.m_message);
    return *this;
}

// The cause is owned, so deleting it frees the whole chain recursively.
LxAppError::~LxAppError() {
    delete m_cause;
}

void LxAppError::setError(ErrorCategory category, int module, int code, const LxAppError* cause,
                          QString function, QString moduleName, QString message) {
    // Copy before locking and releasing: `cause` may be this record or part of its own cause chain.
    LxAppError* kept = copyOf(cause);
    LxAppError* old = nullptr;
    {
        Lock lock(m_mutex);
        old = m_cause;
        m_cause = kept;
        m_category = category;
        m_moduleId = module;
        m_code = code;
        m_function = std::move(function);
        m_moduleName = std::move(moduleName);
        m_message = std::move(message);
    }
    // The previous chain is deleted only after the lock is released, so none of its destructors
    // run while this record's mutex is held.
    delete old;
}

// Works the same way as setError: the old cause is detached under the lock and deleted after it is
// released.
void LxAppError::reset() {
    LxAppError* old = nullptr;
    {
        Lock lock(m_mutex);
        old = m_cause;
        m_cause = nullptr;
        m_category = CategoryNone;
        m_moduleId = 0;
        m_code = 0;
        m_function.clear();
        m_moduleName.clear();
        m_message.clear();
    }
    delete old;
}

LxAppError::ErrorCategory LxAppError::getCategory() const { Lock lock(m_mutex); return m_category; }
int LxAppError::getModuleId() const { Lock lock(m_mutex); return m_moduleId; }
int LxAppError::getCode() const { Lock lock(m_mutex); return m_code; }
QString LxAppError::getFunction() const { Lock lock(m_mutex); return m_function; }
QString LxAppError::getModuleName() const { Lock lock(m_mutex); return m_moduleName; }
QString LxAppError::getMessage() const { Lock lock(m_mutex); return m_message; }
// The lock covers only reading the pointer, not the lifetime of the record it points to.
const LxAppError* LxAppError::getCause() const { Lock lock(m_mutex); return m_cause; }

void LxAppError::logError(const QString& text) {
    if (theLogCB) {
        theLogCB(text);
        return;
    }
    // Without a callback the text is converted to the local 8-bit encoding and written to stderr.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    // A newline is added only when the bytes do not already end in one, so empty text still prints
    // one blank line.
    if (bytes.isEmpty() || bytes.back() != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
}
