#include "platform/html.h"

#include "platform/htmlwire.h"
#include "platform/logging.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

extern char **environ;

namespace corvane::platform {

namespace detail {
// The parsed page: the helper's compact form as it came, and the nodes that point into it.
struct HtmlTree {
    struct Node {
        qint32 parent = -1;
        bool element = false;
        quint32 data = 0; // tag name of an element, the text of a text
        quint32 dataLength = 0;
        quint32 firstAttribute = 0;
        quint32 attributeCount = 0;
        quint32 firstChild = 0; // in children
        quint32 childCount = 0;
    };
    struct Attribute {
        quint32 name, nameLength, value, valueLength;
    };

    QString source;
    QByteArray wire;
    std::vector<Node> nodes; // nodes[0] is the root element, when there is one
    std::vector<Attribute> attributes;
    std::vector<qint32> children;
    std::optional<HtmlParseError> error;

    QByteArrayView bytes(quint32 at, quint32 length) const { return QByteArrayView(wire.constData() + at, length); }
    QByteArrayView tag(qint32 node) const { return bytes(nodes[std::size_t(node)].data, nodes[std::size_t(node)].dataLength); }
};
} // namespace detail

namespace {

using Tree = detail::HtmlTree;

// Reads the helper's compact form into tree's nodes; false when it is not whole, or when the nodes
// with it would take more than cap bytes.
bool readWire(Tree &tree, qint64 cap)
{
    const QByteArray &wire = tree.wire;
    const qsizetype n = wire.size();
    qsizetype at = 0;
    auto number = [&](quint32 &value) {
        if (n - at < 4)
            return false;
        std::memcpy(&value, wire.constData() + at, 4);
        at += 4;
        return true;
    };
    auto text = [&](quint32 &offset, quint32 &length) {
        if (!number(length) || n - at < qsizetype(length))
            return false;
        offset = quint32(at);
        at += length;
        return true;
    };
    if (n < 4 || std::memcmp(wire.constData(), htmlwire::kMagic, 4) != 0)
        return false;
    at = 4;
    struct Open {
        qint32 node;
        quint32 next;
        quint32 end;
    };
    std::vector<Open> open;
    bool first = true;
    while (first || !open.empty()) {
        first = false;
        if (at >= n)
            return false;
        const char kind = wire[at++];
        if (kind == htmlwire::kEnd && tree.nodes.empty())
            return true;
        if (kind != htmlwire::kElement && kind != htmlwire::kText)
            return false;
        Tree::Node node;
        node.element = kind == htmlwire::kElement;
        if (!text(node.data, node.dataLength))
            return false;
        if (node.element) {
            quint32 count = 0;
            if (!number(count) || quint64(count) * 8 > quint64(n - at))
                return false;
            node.firstAttribute = quint32(tree.attributes.size());
            node.attributeCount = count;
            for (quint32 i = 0; i < count; ++i) {
                Tree::Attribute attribute{};
                if (!text(attribute.name, attribute.nameLength) || !text(attribute.value, attribute.valueLength))
                    return false;
                tree.attributes.push_back(attribute);
            }
            // Each child takes at least five bytes.
            if (!number(node.childCount) || quint64(node.childCount) * 5 > quint64(n - at))
                return false;
        }
        const auto index = qint32(tree.nodes.size());
        if (!open.empty()) {
            node.parent = open.back().node;
            tree.children[open.back().next++] = index;
        }
        if (node.childCount > 0) {
            node.firstChild = quint32(tree.children.size());
            tree.children.resize(tree.children.size() + node.childCount);
            open.push_back({index, node.firstChild, node.firstChild + node.childCount});
        }
        tree.nodes.push_back(node);
        if (qint64(n) + qint64(tree.nodes.size() * sizeof(Tree::Node) + tree.attributes.size() * sizeof(Tree::Attribute) + tree.children.size() * sizeof(qint32)) > cap)
            return false;
        while (!open.empty() && open.back().next == open.back().end)
            open.pop_back();
    }
    return at < n && wire[at] == htmlwire::kEnd;
}

enum class Outcome { Read,
                     TooComplex,
                     Stopped,
                     Unavailable };

#ifndef CORVANE_HTML_IN_PROCESS

// The helper sits beside the program; a build's tests and benchmarks find it in the build tree.
QString readerProgram()
{
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/corvane-html-reader");
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
#ifdef CORVANE_HTML_READER_BUILD_PATH
    return QStringLiteral(CORVANE_HTML_READER_BUILD_PATH);
#else
    return QString();
#endif
}

// The processor time a process has used, in milliseconds, or -1 once it is gone.
qint64 processorMs(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char buffer[1024];
    const ssize_t got = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (got <= 0)
        return -1;
    buffer[got] = 0;
    // The fields after the name, which ends at the last ')': state is the first; user and system
    // time are the 12th and 13th after it.
    const char *p = std::strrchr(buffer, ')');
    if (!p)
        return -1;
    unsigned long long user = 0;
    unsigned long long system = 0;
    if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system) != 2)
        return -1;
    static const long ticks = sysconf(_SC_CLK_TCK);
    return qint64((user + system) * 1000 / quint64(ticks > 0 ? ticks : 100));
}

// Starts the helper on the page, which it gets as a memory file on its input; its output is the
// read end of a pipe. -1 when it cannot be started.
pid_t startReader(const QByteArray &utf8, qint64 processorLimitMs, int &output)
{
    const QString program = readerProgram();
    if (program.isEmpty())
        return -1;
    const int page = memfd_create("corvane-html-page", MFD_CLOEXEC);
    if (page < 0)
        return -1;
    for (qsizetype done = 0; done < utf8.size();) {
        const ssize_t wrote = ::write(page, utf8.constData() + done, std::size_t(utf8.size() - done));
        if (wrote <= 0) {
            ::close(page);
            return -1;
        }
        done += wrote;
    }
    ::lseek(page, 0, SEEK_SET);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        ::close(page);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, page, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    const QByteArray path = program.toLocal8Bit();
    const QByteArray memory = QByteArray::number(HtmlDocument::kMaxParseMemory);
    // The system's own processor cap is a backstop in whole seconds; the deadline below is finer.
    const QByteArray seconds = QByteArray::number(processorLimitMs / 1000 + 2);
    // The helper checks that this process is still the one it belongs to.
    const QByteArray parent = QByteArray::number(qint64(::getpid()));
    char *argv[] = {const_cast<char *>(path.constData()), const_cast<char *>(memory.constData()),
                    const_cast<char *>(seconds.constData()), const_cast<char *>(parent.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(page);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return -1;
    }
    output = out[0];
    return pid;
}

// Runs the helper on the page and reads the compact tree as it comes, so that a tree past its cap,
// a helper past its processor time and a stop by the parse's owner each end it at once.
Outcome runReader(const QByteArray &utf8, const HtmlParseStop &stop, QByteArray &wire)
{
    const qint64 processorLimitMs = std::max<qint64>(HtmlDocument::kMinParseMs,
                                                     qint64(utf8.size()) * HtmlDocument::kParseMsPerMiB / (1024 * 1024));
    // A helper held back by the machine's load rather than its own work gets ten times longer.
    const qint64 wallLimitMs = 10 * processorLimitMs + 2000;
    const qint64 treeCap = HtmlDocument::treeCap(utf8.size());
    int output = -1;
    const pid_t pid = startReader(utf8, processorLimitMs, output);
    if (pid < 0)
        return Outcome::Unavailable;
    Outcome outcome = Outcome::Read;
    bool ended = false;
    QElapsedTimer wall;
    wall.start();
    char buffer[64 * 1024];
    while (!ended && outcome == Outcome::Read) {
        pollfd readable{output, POLLIN, 0};
        // Short waits, so that a stop or a deadline is seen within a few milliseconds.
        if (::poll(&readable, 1, 5) > 0) {
            const ssize_t got = ::read(output, buffer, sizeof buffer);
            if (got > 0)
                wire.append(buffer, got);
            else if (got == 0 || errno != EINTR)
                ended = true;
        }
        if (wire.size() > treeCap)
            outcome = Outcome::TooComplex;
        else if (stop.stopped())
            outcome = Outcome::Stopped;
        else if (!ended && (processorMs(pid) > processorLimitMs || wall.elapsed() > wallLimitMs))
            outcome = Outcome::TooComplex;
    }
    ::close(output);
    if (outcome != Outcome::Read)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (outcome == Outcome::Read && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        outcome = WIFEXITED(status) && WEXITSTATUS(status) == 2 ? Outcome::Unavailable : Outcome::TooComplex;
    if (outcome != Outcome::Read)
        wire = QByteArray();
    return outcome;
}

#else

// A build that drives the reader under its own limits (the fuzz harnesses) parses in its own process.
Outcome runReader(const QByteArray &utf8, const HtmlParseStop &stop, QByteArray &wire)
{
    if (stop.stopped())
        return Outcome::Stopped;
    const qint64 treeCap = HtmlDocument::treeCap(utf8.size());
    // The tree builder has what the helper's address space would leave it.
    const qint64 budget = HtmlDocument::kMaxParseMemory - utf8.size() - qint64(htmlwire::kProcessReserve);
    // Its processor time follows the helper's rule, but within a quarter of the two seconds that
    // a harness gives each input whole (its own checks of the tree run under the sanitizers).
    const qint64 processorMs = std::min<qint64>(
        500, std::max<qint64>(HtmlDocument::kMinParseMs, qint64(utf8.size()) * HtmlDocument::kParseMsPerMiB / (1024 * 1024)));
    bool over = budget <= 0;
    const auto sink = [&](std::string_view piece) {
        wire.append(piece.data(), qsizetype(piece.size()));
        over = wire.size() > treeCap;
        return !over;
    };
    if (!over && !htmlwire::write(utf8.constData(), std::size_t(utf8.size()), std::size_t(budget), std::uint64_t(processorMs), sink, true))
        over = true;
    if (over)
        wire = QByteArray();
    return over ? Outcome::TooComplex : Outcome::Read;
}

#endif

bool isElement(const Tree &tree, qint32 node)
{
    return tree.nodes[std::size_t(node)].element;
}

QString tagOf(const Tree &tree, qint32 node) { return QString::fromUtf8(tree.tag(node)); }

// An attribute by its name, without regard to case.
const Tree::Attribute *findAttribute(const Tree &tree, qint32 node, QByteArrayView wanted)
{
    const Tree::Node &element = tree.nodes[std::size_t(node)];
    for (quint32 i = 0; i < element.attributeCount; ++i) {
        const Tree::Attribute &attribute = tree.attributes[element.firstAttribute + i];
        if (tree.bytes(attribute.name, attribute.nameLength).compare(wanted, Qt::CaseInsensitive) == 0)
            return &attribute;
    }
    return nullptr;
}

QByteArrayView valueOf(const Tree &tree, const Tree::Attribute &attribute)
{
    return tree.bytes(attribute.value, attribute.valueLength);
}

// Every text below node in document order (iterative: a hostile page nests deeply).
void collectText(const Tree &tree, qint32 node, QString &out)
{
    QByteArray text;
    std::vector<qint32> stack{node};
    while (!stack.empty()) {
        const Tree::Node &current = tree.nodes[std::size_t(stack.back())];
        stack.pop_back();
        if (!current.element) {
            text += tree.bytes(current.data, current.dataLength);
            continue;
        }
        for (quint32 i = current.childCount; i > 0; --i)
            stack.push_back(tree.children[current.firstChild + i - 1]);
    }
    out += QString::fromUtf8(text);
}

// Elements whose body an HTML page holds as bare text (a script, a style sheet, a title, a text
// field's starting value), which is all their text is.
bool holdsOnlyText(QByteArrayView tag)
{
    for (const char *name : {"script", "style", "title", "textarea", "xmp"}) {
        if (tag == QByteArrayView(name))
            return true;
    }
    return false;
}

// One compound selector: tag, ids, classes and attribute tests, all of which must hold.
struct Compound {
    QString tag; // empty or "*": any
    QStringList ids;
    QStringList classes;
    struct AttributeTest {
        QString name;
        std::optional<QString> value;
    };
    QList<AttributeTest> attributes;
};
using Chain = QList<Compound>; // ancestors first, the matched element last
using SelectorList = QList<Chain>;

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_'; }

// Reads a selector list from its text, one compound selector at a time.
class SelectorReader {
public:
    explicit SelectorReader(const QString &text)
        : m_text(text)
        , m_n(text.size())
    {
    }

    std::optional<SelectorList> list()
    {
        SelectorList list;
        Chain chain;
        while (true) {
            skipSpace();
            if (m_i >= m_n || m_text[m_i] == u',') {
                if (chain.isEmpty())
                    return std::nullopt;
                list.append(chain);
                chain.clear();
                if (m_i >= m_n)
                    break;
                ++m_i;
                continue;
            }
            std::optional<Compound> compound = this->compound();
            if (!compound)
                return std::nullopt;
            chain.append(*compound);
        }
        return list;
    }

private:
    void skipSpace()
    {
        while (m_i < m_n && m_text[m_i].isSpace())
            ++m_i;
    }

    QString readName()
    {
        const qsizetype start = m_i;
        while (m_i < m_n && isNameChar(m_text[m_i]))
            ++m_i;
        return m_text.mid(start, m_i - start);
    }

    // A tag (or "*") and the ids, classes and attribute tests that follow it up to a space or a comma.
    std::optional<Compound> compound()
    {
        Compound compound;
        bool any = false;
        if (m_text[m_i] == u'*') {
            compound.tag = QStringLiteral("*");
            ++m_i;
            any = true;
        } else if (isNameChar(m_text[m_i])) {
            compound.tag = readName().toLower();
            any = true;
        }
        while (m_i < m_n && !m_text[m_i].isSpace() && m_text[m_i] != u',') {
            const QChar c = m_text[m_i++];
            if (c == u'#' || c == u'.') {
                const QString name = readName();
                if (name.isEmpty())
                    return std::nullopt;
                (c == u'#' ? compound.ids : compound.classes).append(name);
            } else if (c == u'[') {
                std::optional<Compound::AttributeTest> test = attributeTest();
                if (!test)
                    return std::nullopt;
                compound.attributes.append(*test);
            } else {
                return std::nullopt;
            }
            any = true;
        }
        if (!any)
            return std::nullopt;
        return compound;
    }

    // After the '[': a name, then "=" and a value bare or quoted, up to the closing ']'.
    std::optional<Compound::AttributeTest> attributeTest()
    {
        skipSpace();
        Compound::AttributeTest test;
        test.name = readName().toLower();
        skipSpace();
        if (test.name.isEmpty() || m_i >= m_n)
            return std::nullopt;
        if (m_text[m_i] == u'=') {
            ++m_i;
            skipSpace();
            if (m_i < m_n && (m_text[m_i] == u'"' || m_text[m_i] == u'\'')) {
                const QChar quote = m_text[m_i++];
                const qsizetype end = m_text.indexOf(quote, m_i);
                if (end < 0)
                    return std::nullopt;
                test.value = m_text.mid(m_i, end - m_i);
                m_i = end + 1;
            } else {
                const qsizetype start = m_i;
                while (m_i < m_n && m_text[m_i] != u']' && !m_text[m_i].isSpace())
                    ++m_i;
                test.value = m_text.mid(start, m_i - start);
            }
            skipSpace();
        }
        if (m_i >= m_n || m_text[m_i] != u']')
            return std::nullopt;
        ++m_i;
        return test;
    }

    const QString &m_text;
    const qsizetype m_n;
    qsizetype m_i = 0;
};

std::optional<SelectorList> parseSelector(const QString &text)
{
    SelectorReader reader(text);
    return reader.list();
}

bool matches(const Tree &tree, qint32 node, const Compound &compound)
{
    if (!isElement(tree, node))
        return false;
    if (!compound.tag.isEmpty() && compound.tag != QLatin1String("*") && tagOf(tree, node) != compound.tag)
        return false;
    for (const QString &id : compound.ids) {
        const Tree::Attribute *attribute = findAttribute(tree, node, "id");
        if (!attribute || QString::fromUtf8(valueOf(tree, *attribute)) != id)
            return false;
    }
    if (!compound.classes.isEmpty()) {
        const Tree::Attribute *attribute = findAttribute(tree, node, "class");
        if (!attribute)
            return false;
        static const QRegularExpression spaces(QStringLiteral("\\s+"));
        const QStringList classes = QString::fromUtf8(valueOf(tree, *attribute)).split(spaces, Qt::SkipEmptyParts);
        for (const QString &wanted : compound.classes) {
            if (!classes.contains(wanted))
                return false;
        }
    }
    for (const auto &test : compound.attributes) {
        const Tree::Attribute *attribute = findAttribute(tree, node, test.name.toUtf8());
        if (!attribute || (test.value && QString::fromUtf8(valueOf(tree, *attribute)) != *test.value))
            return false;
    }
    return true;
}

// The last compound matches node and the earlier ones match ancestors, in order, below scope.
bool matchesChain(const Tree &tree, qint32 node, const Chain &chain, qsizetype index, qint32 scope)
{
    if (!matches(tree, node, chain[index]))
        return false;
    // Descendant chains match greedily: the nearest ancestor that fits leaves the most ancestors
    // for the rest, so trying farther ones (quadratic in a deep tree) could never succeed instead.
    for (qint32 at = node; index > 0; --index) {
        qint32 up = tree.nodes[std::size_t(at)].parent;
        while (up >= 0 && up != scope && !matches(tree, up, chain[index - 1]))
            up = tree.nodes[std::size_t(up)].parent;
        if (up < 0 || up == scope)
            return false;
        at = up;
    }
    return true;
}

// The elements at and below node in document order, until visit answers false (iterative: pages
// nest deeply and a hostile one more so).
void walk(const Tree &tree, qint32 node, const std::function<bool(qint32)> &visit)
{
    std::vector<qint32> stack{node};
    while (!stack.empty()) {
        const qint32 current = stack.back();
        stack.pop_back();
        if (!isElement(tree, current))
            continue;
        if (!visit(current))
            return;
        const Tree::Node &element = tree.nodes[std::size_t(current)];
        for (quint32 i = element.childCount; i > 0; --i)
            stack.push_back(tree.children[element.firstChild + i - 1]);
    }
}

// Below scope, or below the whole document (its root element included) when scope is -1.
QList<qint32> selectBelow(const Tree &tree, qint32 scope, const QString &selector, bool firstOnly)
{
    QList<qint32> found;
    const auto parsed = parseSelector(selector);
    if (!parsed || tree.nodes.empty())
        return found;
    std::vector<qint32> tops;
    if (scope < 0) {
        tops.push_back(0);
    } else {
        const Tree::Node &element = tree.nodes[std::size_t(scope)];
        for (quint32 i = 0; i < element.childCount; ++i)
            tops.push_back(tree.children[element.firstChild + i]);
    }
    for (const qint32 top : tops) {
        bool stop = false;
        walk(tree, top, [&](qint32 node) {
            for (const Chain &chain : *parsed) {
                if (matchesChain(tree, node, chain, chain.size() - 1, scope)) {
                    found.append(node);
                    if (firstOnly)
                        stop = true;
                    break;
                }
            }
            return !stop;
        });
        if (stop)
            break;
    }
    return found;
}

} // namespace

HtmlDocument::HtmlDocument() = default;

HtmlDocument HtmlDocument::parse(const QString &html, const HtmlParseStop &stop)
{
    auto tree = std::make_shared<detail::HtmlTree>();
    tree->source = html;
    const QByteArray utf8 = html.toUtf8();
    Outcome outcome = runReader(utf8, stop, tree->wire);
    if (outcome == Outcome::Read && !readWire(*tree, treeCap(utf8.size())))
        outcome = Outcome::TooComplex;
    if (outcome != Outcome::Read) {
        tree->wire = QByteArray();
        tree->nodes = {};
        tree->attributes = {};
        tree->children = {};
        HtmlParseError error;
        switch (outcome) {
        case Outcome::TooComplex:
            error.code = HtmlParseError::Code::TooComplex;
            qCWarning(lcPlatform).noquote() << QStringLiteral("The page is too complex to read (%1 characters): its parse "
                                                              "went past its memory or time.")
                                                   .arg(html.size());
            break;
        case Outcome::Stopped:
            error.code = HtmlParseError::Code::Cancelled;
            break;
        default:
            error.code = HtmlParseError::Code::Unavailable;
            qCWarning(lcPlatform) << "The HTML reader could not be started.";
            break;
        }
        tree->error = std::move(error);
    }
    HtmlDocument document;
    document.m_tree = std::move(tree);
    return document;
}

QString HtmlDocument::source() const { return m_tree ? m_tree->source : QString(); }

std::optional<HtmlParseError> HtmlDocument::error() const { return m_tree ? m_tree->error : std::nullopt; }

std::optional<HtmlElement> HtmlDocument::root() const
{
    if (!m_tree || m_tree->nodes.empty())
        return std::nullopt;
    return HtmlElement(m_tree, 0);
}

std::optional<HtmlElement> HtmlDocument::body() const
{
    const auto top = root();
    if (!top)
        return std::nullopt;
    for (const HtmlElement &child : top->children()) {
        if (child.tagName() == QLatin1String("body"))
            return child;
    }
    return std::nullopt;
}

std::optional<HtmlElement> HtmlDocument::selectFirst(const QString &selector) const
{
    if (!m_tree)
        return std::nullopt;
    const auto nodes = selectBelow(*m_tree, -1, selector, true);
    if (nodes.isEmpty())
        return std::nullopt;
    return HtmlElement(m_tree, nodes.first());
}

QList<HtmlElement> HtmlDocument::select(const QString &selector) const
{
    QList<HtmlElement> elements;
    if (!m_tree)
        return elements;
    for (const qint32 node : selectBelow(*m_tree, -1, selector, false))
        elements.append(HtmlElement(m_tree, node));
    return elements;
}

QString HtmlElement::tagName() const { return tagOf(*m_tree, m_node); }

bool HtmlElement::hasAttribute(const QString &name) const { return findAttribute(*m_tree, m_node, name.toUtf8()) != nullptr; }

QString HtmlElement::attribute(const QString &name) const
{
    const Tree::Attribute *attribute = findAttribute(*m_tree, m_node, name.toUtf8());
    return attribute ? QString::fromUtf8(valueOf(*m_tree, *attribute)) : QString();
}

QString HtmlElement::text() const
{
    QString out;
    const QByteArrayView tag = m_tree->tag(m_node);
    if (!holdsOnlyText(tag)) {
        collectText(*m_tree, m_node, out);
        return out;
    }
    // Its own texts: in an svg or math island such an element may hold elements, and the same
    // name nested there thousands deep would hand every caller reading each one the whole rest of
    // the page again.
    QByteArray own;
    const Tree::Node &element = m_tree->nodes[std::size_t(m_node)];
    for (quint32 i = 0; i < element.childCount; ++i) {
        const Tree::Node &child = m_tree->nodes[std::size_t(m_tree->children[element.firstChild + i])];
        if (!child.element)
            own += m_tree->bytes(child.data, child.dataLength);
    }
    out = QString::fromUtf8(own);
    return out;
}

QList<HtmlElement> HtmlElement::children() const
{
    QList<HtmlElement> out;
    const Tree::Node &element = m_tree->nodes[std::size_t(m_node)];
    for (quint32 i = 0; i < element.childCount; ++i) {
        const qint32 child = m_tree->children[element.firstChild + i];
        if (isElement(*m_tree, child))
            out.append(HtmlElement(m_tree, child));
    }
    return out;
}

std::optional<HtmlElement> HtmlElement::selectFirst(const QString &selector) const
{
    const auto nodes = selectBelow(*m_tree, m_node, selector, true);
    if (nodes.isEmpty())
        return std::nullopt;
    return HtmlElement(m_tree, nodes.first());
}

QList<HtmlElement> HtmlElement::select(const QString &selector) const
{
    QList<HtmlElement> elements;
    for (const qint32 node : selectBelow(*m_tree, m_node, selector, false))
        elements.append(HtmlElement(m_tree, node));
    return elements;
}

} // namespace corvane::platform
