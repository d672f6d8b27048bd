#include "filtering/boundedregex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

namespace corvane::filtering {

struct BoundedRegex::Compiled {
    pcre2_code *code = nullptr;
    pcre2_match_context *context = nullptr;

    Compiled() = default;
    Compiled(const Compiled &) = delete;
    Compiled &operator=(const Compiled &) = delete;
    ~Compiled()
    {
        pcre2_match_context_free(context);
        pcre2_code_free(code);
    }
};

BoundedRegex::BoundedRegex(const QString &pattern, bool caseInsensitive)
{
    // The options QRegularExpression compiles with, so a list's expression means the same here.
    uint32_t options = PCRE2_UTF;
    if (caseInsensitive)
        options |= PCRE2_CASELESS;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    auto compiled = std::make_shared<Compiled>();
    compiled->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()), options,
                                   &errorCode, &errorOffset, nullptr);
    if (!compiled->code) {
        PCRE2_UCHAR buffer[256] = {};
        pcre2_get_error_message(errorCode, buffer, sizeof buffer / sizeof buffer[0]);
        m_error = QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer)) + QStringLiteral(" at ")
                  + QString::number(errorOffset);
        return;
    }
    // Without the JIT (a build of the engine that lacks it) the interpreter runs under the same limits.
    (void)pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE);
    compiled->context = pcre2_match_context_create(nullptr);
    if (!compiled->context) {
        m_error = QStringLiteral("out of memory");
        return;
    }
    pcre2_set_match_limit(compiled->context, kMatchSteps);
    pcre2_set_depth_limit(compiled->context, kMatchDepth);
    m_code = std::move(compiled);
}

BoundedRegex::Outcome BoundedRegex::match(QStringView subject) const
{
    if (!m_code)
        return Outcome::NoMatch;
    // One small block per match keeps the compiled form free of shared state between threads.
    pcre2_match_data *data = pcre2_match_data_create(1, nullptr);
    if (!data)
        return Outcome::OutOfSteps;
    const int result = pcre2_match(m_code->code, reinterpret_cast<PCRE2_SPTR>(subject.utf16()),
                                   PCRE2_SIZE(subject.size()), 0, 0, data, m_code->context);
    pcre2_match_data_free(data);
    if (result >= 0)
        return Outcome::Match;
    switch (result) {
    case PCRE2_ERROR_MATCHLIMIT:
    case PCRE2_ERROR_DEPTHLIMIT:
    case PCRE2_ERROR_HEAPLIMIT:
    case PCRE2_ERROR_JIT_STACKLIMIT:
    case PCRE2_ERROR_NOMEMORY:
        return Outcome::OutOfSteps;
    default:
        // No match, or a subject that is not valid UTF-16 (as QRegularExpression answers it).
        return Outcome::NoMatch;
    }
}

} // namespace corvane::filtering
