/*
 * Tests LxAppError as a record of category, module id, code, function, module name, message and an
 * optional cause record. Most cases build cause chains from stack locals and then destroy or reset
 * the originals, so passing requires each record to hold its own deep copy of the whole chain
 * through the constructor, setError, copying and assignment. Further cases pass a record's own
 * cause, or the record itself, as the new cause. The last case checks that the static logError
 * goes to theLogCB when one is set and to standard error otherwise.
 */
#include "SharedKit/LxAppError.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The innermost record of the chains below: module 201, the given status as its code, no cause and
// an empty function.
LxAppError primitiveCause(int status) {
    return LxAppError(LxAppError::CategoryError, 201, status, nullptr, QString(), "Primitives", "Null pointer error");
}

// Compares every field except the cause, which each test checks on its own.
void expectFields(const LxAppError& e, LxAppError::ErrorCategory category, int module, int code,
                  const char* function, const char* moduleName, const char* message) {
    EXPECT_EQ(e.getCategory(), category);
    EXPECT_EQ(e.getModuleId(), module);
    EXPECT_EQ(e.getCode(), code);
    EXPECT_EQ(e.getFunction(), QString(function));
    EXPECT_EQ(e.getModuleName(), QString(moduleName));
    EXPECT_EQ(e.getMessage(), QString(message));
}

TEST(LxAppError, CategoriesHaveTheValuesCallersPass) {
    EXPECT_EQ(int(LxAppError::CategoryWarning), 2);
    EXPECT_EQ(int(LxAppError::CategoryError), 3);
}

TEST(LxAppError, DefaultRecordIsEmpty) {
    LxAppError e;
    expectFields(e, LxAppError::CategoryNone, 0, 0, "", "", "");
    EXPECT_EQ(e.getCause(), nullptr);
}

TEST(LxAppError, FullConstructorKeepsEveryField) {
    LxAppError e(LxAppError::CategoryWarning, 200, 3, nullptr, "blur()", "Image Processor", "Primitive warning");
    expectFields(e, LxAppError::CategoryWarning, 200, 3, "blur()", "Image Processor", "Primitive warning");
    EXPECT_EQ(e.getCause(), nullptr);
}

// Callers pass a local cause that dies right after the call: the record must own a copy.
TEST(LxAppError, CauseIsDeepCopiedAndOutlivesTheCallersRecord) {
    LxAppError e;
    {
        // The heap record is freed at the end of this block, and e's cause is read afterwards, so
        // a kept pointer instead of a copy would read freed memory.
        auto local = std::make_unique<LxAppError>(primitiveCause(-8));
        e.setError(LxAppError::CategoryError, 200, 4, local.get(), "blur()", "Image Processor", "Primitive error");
        EXPECT_NE(e.getCause(), local.get());
    }
    expectFields(e, LxAppError::CategoryError, 200, 4, "blur()", "Image Processor", "Primitive error");
    ASSERT_NE(e.getCause(), nullptr);
    expectFields(*e.getCause(), LxAppError::CategoryError, 201, -8, "", "Primitives", "Null pointer error");

    // Same requirement when the cause is given to the constructor instead of setError.
    std::unique_ptr<LxAppError> built;
    {
        LxAppError local = primitiveCause(-6);
        built = std::make_unique<LxAppError>(LxAppError::CategoryError, 200, 4, &local, "f", "m", "t");
    }
    ASSERT_NE(built->getCause(), nullptr);
    EXPECT_EQ(built->getCause()->getCode(), -6);
}

TEST(LxAppError, CauseChainIsCopiedWholeAndIndependently) {
    LxAppError root = primitiveCause(-9);
    LxAppError middle(LxAppError::CategoryError, 200, 4, &root, "inner()", "Image Processor", "Primitive error");
    LxAppError top(LxAppError::CategoryError, 200, 1, &middle, "outer()", "Image Processor", "IMPROC error");

    LxAppError copy(top);
    // Resetting the source after copying shows that the copy's two-level chain belongs to it
    // alone.
    top.reset();
    ASSERT_NE(copy.getCause(), nullptr);
    ASSERT_NE(copy.getCause()->getCause(), nullptr);
    EXPECT_EQ(copy.getCause()->getFunction(), QString("inner()"));
    EXPECT_EQ(copy.getCause()->getCause()->getCode(), -9);

    LxAppError assigned;
    assigned = copy;
    copy.reset();
    ASSERT_NE(assigned.getCause(), nullptr);
    ASSERT_NE(assigned.getCause()->getCause(), nullptr);
    EXPECT_EQ(assigned.getCause()->getCause()->getCode(), -9);
}

TEST(LxAppError, ResetClearsEverythingIncludingTheCause) {
    LxAppError cause = primitiveCause(-8);
    LxAppError e(LxAppError::CategoryError, 200, 4, &cause, "f", "m", "t");
    e.reset();
    expectFields(e, LxAppError::CategoryNone, 0, 0, "", "", "");
    EXPECT_EQ(e.getCause(), nullptr);
}

TEST(LxAppError, SetErrorReplacesAnEarlierCause) {
    LxAppError cause = primitiveCause(-8);
    LxAppError e(LxAppError::CategoryError, 200, 4, &cause, "f", "m", "t");
    e.setError(LxAppError::CategoryError, 200, 7, nullptr, "g", "Image Processor", "Null image pointer");
    expectFields(e, LxAppError::CategoryError, 200, 7, "g", "Image Processor", "Null image pointer");
    EXPECT_EQ(e.getCause(), nullptr);
}

TEST(LxAppError, SelfAssignmentKeepsTheRecord) {
    LxAppError cause = primitiveCause(-8);
    LxAppError e(LxAppError::CategoryError, 200, 4, &cause, "f", "m", "t");
    LxAppError& alias = e;
    e = alias;
    expectFields(e, LxAppError::CategoryError, 200, 4, "f", "m", "t");
    ASSERT_NE(e.getCause(), nullptr);
    EXPECT_EQ(e.getCause()->getCode(), -8);
}

// The argument lives inside the record being changed; it must be copied before it is released.
TEST(LxAppError, OwnCauseChainAsArgumentIsSafe) {
    LxAppError root = primitiveCause(-9);
    LxAppError middle(LxAppError::CategoryError, 200, 4, &root, "inner()", "m", "t");
    LxAppError e(LxAppError::CategoryError, 200, 1, &middle, "outer()", "m", "t");

    // The cause passed points into e's own chain, which setError replaces; the checks show that
    // middle's copy (inner(), with cause -9) survived.
    e.setError(LxAppError::CategoryWarning, 200, 3, e.getCause(), "again()", "m", "w");
    ASSERT_NE(e.getCause(), nullptr);
    EXPECT_EQ(e.getCause()->getFunction(), QString("inner()"));
    ASSERT_NE(e.getCause()->getCause(), nullptr);
    EXPECT_EQ(e.getCause()->getCause()->getCode(), -9);

    // e itself as the cause: the new cause is e as it was before the call, again() with inner()
    // below it.
    e.setError(LxAppError::CategoryError, 200, 4, &e, "self()", "m", "t");
    ASSERT_NE(e.getCause(), nullptr);
    EXPECT_EQ(e.getCause()->getFunction(), QString("again()"));
    ASSERT_NE(e.getCause()->getCause(), nullptr);
    EXPECT_EQ(e.getCause()->getCause()->getFunction(), QString("inner()"));

    // Assigning from a record inside e's own chain only works if it is copied before e's old chain
    // is released.
    e = *e.getCause();
    EXPECT_EQ(e.getFunction(), QString("again()"));
    ASSERT_NE(e.getCause(), nullptr);
    EXPECT_EQ(e.getCause()->getFunction(), QString("inner()"));
}

QString lastLogged;
int logCalls = 0;
void recordLog(const QString& text) {
    lastLogged = text;
    ++logCalls;
}

TEST(LxAppError, LogErrorGoesToTheCallbackOrStandardError) {
    // Requires the default of no callback; the test puts nullptr back at the end so later tests
    // start from it again.
    ASSERT_EQ(LxAppError::theLogCB, nullptr);

    testing::internal::CaptureStderr();
    LxAppError::logError("processor report");
    // Without a callback the text reaches stderr with a newline added.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "processor report\n");

    LxAppError::theLogCB = recordLog;
    testing::internal::CaptureStderr();
    LxAppError::logError("second report");
    // With a callback installed nothing reaches stderr, and the callback receives the text once,
    // without a newline.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(logCalls, 1);
    EXPECT_EQ(lastLogged, QString("second report"));
    LxAppError::theLogCB = nullptr;
}

} // namespace
