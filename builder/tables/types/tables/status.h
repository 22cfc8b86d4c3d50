// SPDX-License-Identifier: MIT
#pragma once

#include <cassert>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace tables {

// Outcome of a table-layer operation. The table layer never throws and never
// crashes on a bad file: it answers with a Status that says what went wrong.
// Messages are short, lower-case and name the file, page or record concerned.
class Status {
public:
    enum class Code {
        Ok,
        NotFound,
        Corruption,
        IoError,
        InvalidArgument,
        Locked,
        Unsupported,
        OutOfRange,
        AlreadyExists
    };

    Status() = default;
    Status(const Status& other) : m_code(other.m_code), m_message(copyOf(other.m_message)) {}
    Status& operator=(const Status& other)
    {
        if (this != &other) {
            m_code = other.m_code;
            m_message = copyOf(other.m_message);
        }
        return *this;
    }
    Status(Status&&) noexcept = default;
    Status& operator=(Status&&) noexcept = default;
    ~Status() = default;

    static Status ok() { return {}; }
    static Status notFound(std::string m) { return {Code::NotFound, std::move(m)}; }
    static Status corruption(std::string m) { return {Code::Corruption, std::move(m)}; }
    static Status ioError(std::string m) { return {Code::IoError, std::move(m)}; }
    static Status invalidArgument(std::string m) { return {Code::InvalidArgument, std::move(m)}; }
    static Status locked(std::string m) { return {Code::Locked, std::move(m)}; }
    static Status unsupported(std::string m) { return {Code::Unsupported, std::move(m)}; }
    // A value that the field cannot hold; nothing was stored.
    static Status outOfRange(std::string m) { return {Code::OutOfRange, std::move(m)}; }
    static Status alreadyExists(std::string m) { return {Code::AlreadyExists, std::move(m)}; }

    bool isOk() const { return m_code == Code::Ok; }
    bool isNotFound() const { return m_code == Code::NotFound; }
    bool isCorruption() const { return m_code == Code::Corruption; }
    bool isIoError() const { return m_code == Code::IoError; }
    bool isInvalidArgument() const { return m_code == Code::InvalidArgument; }
    bool isLocked() const { return m_code == Code::Locked; }
    bool isUnsupported() const { return m_code == Code::Unsupported; }
    bool isOutOfRange() const { return m_code == Code::OutOfRange; }
    bool isAlreadyExists() const { return m_code == Code::AlreadyExists; }
    Code code() const { return m_code; }
    const std::string& message() const { return m_message ? *m_message : noMessage(); }

    // Prefixes the message with where it happened: "vessa.cdx: " + message.
    Status withContext(const std::string& where) const
    {
        return isOk() ? *this : Status(m_code, where + ": " + message());
    }

private:
    Status(Code code, std::string message)
        : m_code(code), m_message(std::make_unique<std::string>(std::move(message)))
    {
    }
    static std::unique_ptr<std::string> copyOf(const std::unique_ptr<std::string>& text)
    {
        return text ? std::make_unique<std::string>(*text) : nullptr;
    }
    static const std::string& noMessage()
    {
        static const std::string empty;
        return empty;
    }

    // Success carries no text, so passing it around costs two words and no allocation.
    Code m_code = Code::Ok;
    std::unique_ptr<std::string> m_message;
};

// A value or the Status that explains why there is none. Call value() only when ok().
template <class T>
class Result {
public:
    Result(T value) : m_value(std::move(value)) {}  // NOLINT: implicit by design
    Result(Status status) : m_status(std::move(status)) { assert(!m_status.isOk()); }  // NOLINT

    bool ok() const { return m_value.has_value(); }
    const Status& status() const { return m_status; }
    T& value() &
    {
        assert(ok());
        return *m_value;
    }
    const T& value() const&
    {
        assert(ok());
        return *m_value;
    }
    T&& value() &&
    {
        assert(ok());
        return std::move(*m_value);
    }

private:
    std::optional<T> m_value;
    Status m_status;
};

}  // namespace tables

// Returns early from the enclosing function when the status is not ok.
#define TABLES_RETURN_IF_ERROR(expr)   \
    do {                               \
        ::tables::Status _st = (expr); \
        if (!_st.isOk()) return _st;   \
    } while (0)
