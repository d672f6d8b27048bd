#pragma once

#include <QString>
#include <QStringView>

#include <memory>

namespace corvane::filtering {

// A list expression as the request hook runs it: the same engine and dialect as QRegularExpression
// (PCRE2, UTF-16), with a small budget of backtracking steps per match, so an expression that a
// backtracking matcher takes exponential time on (nested repeats, a repeated group of wildcards)
// stops within a fraction of a millisecond instead of running to the engine's own limit of ten
// million steps. A match that runs out of steps counts as no match. Copies share the compiled form,
// which any thread may match with.
class BoundedRegex {
public:
    enum class Outcome { NoMatch,
                         Match,
                         OutOfSteps };

    // Steps of the engine one match may take (its match limit; the JIT counts the same way) and how
    // deep its backtracking may nest.
    static constexpr unsigned kMatchSteps = 10'000;
    static constexpr unsigned kMatchDepth = 2'000;

    BoundedRegex() = default;
    BoundedRegex(const QString &pattern, bool caseInsensitive);

    bool isValid() const { return bool(m_code); }
    QString errorString() const { return m_error; }
    Outcome match(QStringView subject) const;

private:
    struct Compiled;
    std::shared_ptr<const Compiled> m_code;
    QString m_error;
};

} // namespace corvane::filtering
