/*
 * Lets a test run a coroutine task and inspect a thrown exception as data. wait() wraps the task
 * in capture(), which stores the result or the exception in an Outcome, and passes that to
 * awaitTask(). failureClass() and message() then rethrow the stored exception to sort it by type.
 */
#pragma once

#include "videosite/errors.h"

#include "support/awaittask.h"

#include <QCoroTask>

#include <exception>
#include <optional>

namespace corvane::videosite::testing {

// A task's value or its failure, so a test can look at either.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr failure;

    // "ClassName: message" for family members and the other kinds; empty when it succeeded.
    QString failureText() const { return failure ? videosite::failureLogLine(failure) : QString(); }
    QString failureClass() const
    {
        if (!failure)
            return {};
        // Handlers are tried from the top, so a derived type must stay above its base or the
        // base's name is returned.
        try {
            std::rethrow_exception(failure);
        } catch (const SorvexException &error) {
            return error.className();
        } catch (const ArgumentError &) {
            return QStringLiteral("ArgumentError");
        } catch (const Defect &) {
            return QStringLiteral("Defect");
        } catch (const NetworkError &) {
            return QStringLiteral("NetworkError");
        } catch (const RecoverableError &) {
            return QStringLiteral("RecoverableError");
        } catch (...) {
            return QStringLiteral("unknown");
        }
    }
    QString message() const
    {
        try {
            std::rethrow_exception(failure);
        } catch (const SorvexException &error) {
            return error.message();
        } catch (const Defect &error) {
            return error.message();
        } catch (const RecoverableError &error) {
            // Anything the typed handlers don't match ends as an empty string, so empty text
            // doesn't prove success.
            return error.message();
        } catch (...) {
            return {};
        }
    }
};

template <typename T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task)
{
    Outcome<T> outcome;
    try {
        // An exception from the task resurfaces at this co_await, so it must stay inside the try.
        outcome.value = co_await std::move(task);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

template <typename T>
Outcome<T> wait(QCoro::Task<T> &&task)
{
    return testsupport::awaitTask(capture(std::move(task)));
}

} // namespace corvane::videosite::testing
