/*
 * Imports an HTML bookmark file into an open Book in two stages. First the bytes become UTF-8, the
 * tags are rewritten into a form libxml2 can nest, and the parser runs with hooks that note how
 * its lists end; a Reader then walks the tree and gathers folders, bookmarks and notes into a
 * Parsed, without touching the Book. The second stage, apply, fits names and texts to the
 * archive's widths and characters, adds the folders through AddThema and hands each a finished
 * bookmark collection. Whatever is changed or left out is recorded as a note and a count, from
 * which the report texts are made. Nothing is saved to disk here.
 */
#include "archive/bookmarkimport.h"

#include "archive/archiveexport.h"
#include "archive/archivefiles.h"
#include "core/codepage.h"
#include "core/filestore.h"
#include "core/storableaddress.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QUrl>

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/tree.h>

#include <climits>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace bookmarkimport {
namespace {

// No network, no messages on stderr; the tree as compact as libxml2 builds it. The
// text handed to the parser is always UTF-8 (see utf8Text), so its own guessing from
// the META line stays off.
constexpr int kParseOptions = HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                              HTML_PARSE_COMPACT | HTML_PARSE_IGNORE_ENC | HTML_PARSE_NOBLANKS;

// How many elements the parser keeps open at once; it stops at the next one. A file
// holds html, body, its outer list and a "<p>" or so around its first folder's list.
constexpr int kDepthLimit = 256;

// ---------------------------------------------------------------- bytes and code pages

// The length of the well-formed UTF-8 sequence at `p`, 0 when there is none.
int sequenceLength(const uchar* p, const uchar* end)
{
    // The first byte is read unchecked, so callers must pass p < end. The lead byte decides how
    // many continuation bytes must follow.
    const uchar c = *p;
    if (c < 0x80)
        return 1;
    int n = 0;
    quint32 cp = 0;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII. They end
    // in the last branch, as does a continuation byte (0x80-0xBF) standing where a character
    // should start.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 2;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 3;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // The sequence needs n + 1 bytes. E2 82 at the very end of the data has n = 2 and end - p = 2,
    // so a character cut off by the end of the file counts as invalid and nothing is read past the
    // end.
    if (end - p <= n)
        return 0;
    for (int i = 1; i <= n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: for E2 82 AC, cp goes from 0x02 to 0x82 to 0x20AC,
        // the euro sign.
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Rejects what has the right shape but is no character: overlong forms (E0 80 80 gives 0),
    // surrogates (ED A0 80 gives 0xD800) and values past Unicode's end (F4 90 80 80 gives
    // 0x110000). Two-byte forms need no test, as C2 80 already gives 0x80.
    if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return n + 1;
}

// How much of the file is UTF-8: its multi-byte characters and the bytes that fit no
// character, the first of them at `firstInvalid`.
struct Utf8Scan
{
    qsizetype multiByte = 0;
    qsizetype invalid = 0;
    qsizetype firstInvalid = -1;
};

// Counts characters in multiByte but single bytes in invalid. After a bad byte the scan moves on
// by one byte only, so a good character right behind it is still recognised: E2 82 41 counts two
// invalid bytes and then reads the "A" normally.
Utf8Scan scanUtf8(QByteArrayView data)
{
    Utf8Scan out;
    auto p = reinterpret_cast<const uchar*>(data.data());
    const uchar* const begin = p;
    const uchar* const end = p + data.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int n = sequenceLength(p, end);
        if (n == 0) {
            if (out.invalid++ == 0)
                out.firstInvalid = p - begin;
            ++p;
        } else {
            ++out.multiByte;
            p += n;
        }
    }
    return out;
}

// The UTF-8 text with every byte that fits no character as "?".
QByteArray repairedUtf8(QByteArrayView data)
{
    QByteArray out;
    // One bad byte becomes one "?", so the result is exactly as long as the input. The steps match
    // those of scanUtf8, which makes the number of question marks equal to its invalid count.
    out.reserve(data.size());
    auto p = reinterpret_cast<const uchar*>(data.data());
    const uchar* const end = p + data.size();
    while (p < end) {
        const int n = sequenceLength(p, end);
        if (n == 0) {
            out.append('?');
            ++p;
        } else {
            out.append(reinterpret_cast<const char*>(p), n);
            p += n;
        }
    }
    return out;
}

// The first control byte that no text file holds: white space (tab, line feed,
// vertical tab, form feed, carriage return) is text, the rest of 0x00-0x1F is not.
qsizetype binaryByte(QByteArrayView data)
{
    for (qsizetype i = 0; i < data.size(); ++i) {
        const uchar c = uchar(data[i]);
        if (c < 0x20 && (c < 0x09 || c > 0x0D))
            return i;
    }
    return -1;
}

// Finds lowerNeedle without regard to ASCII case, with the whole match lying before `limit`; -1
// when there is none. Setting bit 0x20 turns "A"-"Z" into "a"-"z", so the needle itself must be
// given in lower case. Data shorter than the needle makes `last` negative and the loop does not
// run.
qsizetype indexOfCaseless(QByteArrayView data, const char* lowerNeedle, qsizetype limit)
{
    const qsizetype n = qsizetype(std::strlen(lowerNeedle));
    const qsizetype last = qMin(data.size(), limit) - n;
    for (qsizetype i = 0; i <= last; ++i) {
        qsizetype k = 0;
        while (k < n && (data[i + k] | 0x20) == lowerNeedle[k])
            ++k;
        if (k == n)
            return i;
    }
    return -1;
}

// The type is tested first because only an element's name is a tag name. The comparison is exact,
// so `name` must be lower case, as the HTML parser writes the names of the elements it knows.
bool isElement(const xmlNode* n, const char* name)
{
    return n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0;
}

// Returns a copy of the value as UTF-8 bytes; empty both for a missing attribute and for one
// without a value, which the callers treat alike.
QByteArray attribute(const xmlNode* n, const char* name)
{
    for (const xmlAttr* a = n->properties; a; a = a->next) {
        if (xmlStrcasecmp(a->name, reinterpret_cast<const xmlChar*>(name)) != 0)
            continue;
        // Usually the value is one text node and can be copied directly. Otherwise
        // xmlNodeListGetString joins the pieces into a string of its own, which is null for an
        // attribute without a value and has to be released with xmlFree after copying.
        if (a->children && !a->children->next && a->children->content)
            return QByteArray(reinterpret_cast<const char*>(a->children->content));
        xmlChar* value = xmlNodeListGetString(n->doc, a->children, 1);
        const QByteArray out(value ? reinterpret_cast<const char*>(value) : "");
        xmlFree(value);
        return out;
    }
    return {};
}

// The address of a link, trimmed; empty when it has none. The parser names
// attributes in lower case.
QString href(const xmlNode* n)
{
    for (const xmlAttr* a = n->properties; a; a = a->next) {
        if (std::strcmp(reinterpret_cast<const char*>(a->name), "href") != 0)
            continue;
        // Same two cases as in attribute(), but the usual one goes straight to a QString without
        // an intermediate copy, as this runs for every link of the file.
        if (a->children && !a->children->next && a->children->content)
            return QString::fromUtf8(reinterpret_cast<const char*>(a->children->content)).trimmed();
        return QString::fromUtf8(attribute(n, "href")).trimmed();
    }
    return {};
}

// The charset the META line names, from the part of the file before its list, read by
// the parser itself; empty when there is none.
QByteArray declaredCharset(QByteArrayView data)
{
    // The search for the list is limited to the first 64 KiB, and without a list there that much
    // is parsed. The charset is needed before the real parse, so this small one comes first.
    qsizetype head = indexOfCaseless(data, "<dl", 64 * 1024);
    if (head < 0)
        head = qMin(data.size(), qsizetype(64 * 1024));
    // ISO-8859-1 gives every byte a meaning, so the head can be read before its real encoding is
    // known. The tag and charset names looked for are ASCII and come out right either way.
    htmlDocPtr doc = htmlReadMemory(data.data(), int(head), nullptr, "ISO-8859-1", kParseOptions);
    if (!doc)
        return {};
    QByteArray charset;
    // The document can be walked as a node because xmlDoc and xmlNode begin with the same fields,
    // children among them. The list serves as a stack of nodes whose children are still to be
    // looked at, and the walk ends with the first charset found.
    QList<const xmlNode*> todo{reinterpret_cast<const xmlNode*>(doc)};
    while (!todo.isEmpty() && charset.isEmpty()) {
        const xmlNode* n = todo.takeLast();
        for (const xmlNode* c = n->children; c; c = c->next) {
            if (isElement(c, "meta")) {
                // A charset attribute of its own wins; only without one is the http-equiv form
                // read. There "text/html; charset=UTF-8; x" is cut behind "charset=" to "UTF-8; x"
                // and then at the semicolon to "UTF-8".
                charset = attribute(c, "charset").trimmed();
                if (charset.isEmpty() && attribute(c, "http-equiv").trimmed().toLower() == "content-type") {
                    const QByteArray content = attribute(c, "content");
                    const qsizetype at = content.toLower().indexOf("charset=");
                    if (at >= 0) {
                        charset = content.mid(at + 8).trimmed();
                        const qsizetype stop = charset.indexOf(';');
                        if (stop >= 0)
                            charset.truncate(stop);
                        charset = charset.trimmed();
                    }
                }
                if (!charset.isEmpty())
                    break;
            } else if (c->children) {
                todo.append(c);
            }
        }
    }
    xmlFreeDoc(doc);
    // Quotes can be left over when the name was quoted inside the content value, as in
    // charset='utf-8'. They go before the final trim and lower-casing, since isWestern and
    // utf8Text compare with plain lower-case names.
    if (charset.startsWith('"') || charset.startsWith('\''))
        charset = charset.mid(1);
    if (charset.endsWith('"') || charset.endsWith('\''))
        charset.chop(1);
    return charset.trimmed().toLower();
}

// What these files mean by a single-byte Western charset: the browsers read them all
// as Windows-1252.
bool isWestern(const QByteArray& charset)
{
    // The argument must already be lower case, as declaredCharset returns it. An empty name is not
    // in the set, so a file that names no charset goes on to the UTF-8 count.
    static const QSet<QByteArray> names = {"windows-1252", "cp1252",     "x-cp1252", "iso-8859-1",
                                           "iso8859-1",    "iso_8859-1", "latin1",   "latin-1",
                                           "l1",           "us-ascii",   "ascii",    "ansi_x3.4-1968"};
    return names.contains(charset);
}

QByteArray fromCp1252(QByteArrayView data)
{
    return codepage::decode(data).toUtf8();
}

// The file's text as UTF-8: `owned` holds it when it had to be converted, else `text`
// views the input.
struct Utf8Text
{
    QByteArray owned;
    QByteArrayView text;
    Utf8Scan repaired; // the bytes replaced in a UTF-8 file
};

// Decides the encoding in a fixed order: a byte order mark, then the charset the file names, then
// a count of what is valid UTF-8. When nothing had to be converted, the result views `data`, which
// must then outlive it.
Utf8Text utf8Text(QByteArrayView data)
{
    Utf8Text out;
    // The view is set before `out` is moved, which works because moving a QByteArray keeps its
    // block of bytes where it is. The lambda empties `out`, so each caller must return its result
    // and not use `out` again.
    auto take = [&out](QByteArray bytes) {
        out.owned = std::move(bytes);
        out.text = out.owned;
        return std::move(out);
    };
    bool saysUtf8 = false;
    if (data.startsWith("\xEF\xBB\xBF")) {
        data = data.sliced(3);
        saysUtf8 = true;
    } else if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(data.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                           : QStringDecoder::Utf16BE);
        const QString s = decoder.decode(data.sliced(2));
        return take(s.toUtf8());
    } else {
        const QByteArray charset = declaredCharset(data);
        // A named Western charset is taken at its word, even if the bytes would also pass as
        // UTF-8.
        if (isWestern(charset))
            return take(fromCp1252(data));
        saysUtf8 = charset == "utf-8" || charset == "utf8";
        // Any other named charset counts only if Qt has a decoder for it and the whole file
        // decodes without an error. Otherwise the name is ignored and the count below decides, as
        // for a file that names none.
        if (!charset.isEmpty() && !saysUtf8) {
            QStringDecoder decoder(charset.constData());
            if (decoder.isValid()) {
                const QString s = decoder.decode(data);
                if (!decoder.hasError())
                    return take(s.toUtf8());
            }
        }
    }
    // One bad byte (a copy cut in the middle of a character, an editor's slip) must not
    // turn every other character into Windows-1252 look-alikes: a file that says it is
    // UTF-8, or mostly is, stays UTF-8 with that byte as "?".
    const Utf8Scan scan = scanUtf8(data);
    // Pure ASCII ends here too. The view has already lost a UTF-8 byte order mark, so the parser
    // does not see one.
    if (scan.invalid == 0) {
        out.text = data;
        return out;
    }
    // For a file that does not claim UTF-8 the majority decides: 0 multi-byte characters and 3 bad
    // bytes mean Windows-1252, 200 characters and 1 bad byte mean damaged UTF-8. A tie goes to
    // Windows-1252.
    if (!saysUtf8 && scan.multiByte <= scan.invalid)
        return take(fromCp1252(data));
    Utf8Text repaired = take(repairedUtf8(data));
    repaired.repaired = scan;
    return repaired;
}

// ---------------------------------------------------------------- the tags the reader needs

bool isSpace(char c)
{
    // These are the five characters that HTML counts as white space inside a tag; a vertical tab
    // is not one of them.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Compares whole names, so "dt" does not match a longer name that begins with it. `lower` must be
// given in lower case.
bool sameName(QByteArrayView a, const char* lower)
{
    const qsizetype n = qsizetype(std::strlen(lower));
    if (a.size() != n)
        return false;
    for (qsizetype i = 0; i < n; ++i) {
        if ((a[i] | 0x20) != lower[i])
            return false;
    }
    return true;
}

// The attributes the reader asks for; the parser never sees the others.
int keptAttribute(QByteArrayView name)
{
    // The index returned is used as a bit number in parserInput's `kept`, so the list must stay
    // shorter than an unsigned has bits. An attribute that Reader is to read has to be named here,
    // or it will look missing in every tag.
    static const char* const names[] = {"href", "shortcuturl", "tags",    "name",
                                        "id",   "http-equiv",  "content", "charset"};
    for (int i = 0; i < int(std::size(names)); ++i) {
        if (sameName(name, names[i]))
            return i;
    }
    return -1;
}

// The file's text as the parser gets it. Two things in these files defeat the parser:
// every "<DT>" stays open (the browsers never close it), so the parser nests each entry
// in the one before and gives up at its depth limit after some 250 entries of a folder;
// and it checks each attribute against all before it on the same element, which takes
// quadratic time on a tag with very many. So an entry's "<DT>" becomes an element of
// its own ("<dt/>") and its end tag goes, and a tag keeps only the attributes that are
// read (the first of each name, as the parser would). Comments, declarations and a tag
// the input ends in stay as they are, so a file cut short still reads as one.
QByteArray parserInput(QByteArrayView in)
{
    // Copies the input piece by piece and rewrites only start tags and "</DT>". For example <DT><A
    // HREF="x" ADD_DATE="1">T</A> comes out as <dt/><A HREF="x">T</A>.
    QByteArray out;
    out.reserve(in.size());
    const qsizetype size = in.size();
    qsizetype i = 0;
    while (i < size) {
        const char* lt = static_cast<const char*>(std::memchr(in.data() + i, '<', size_t(size - i)));
        const qsizetype at = lt ? lt - in.data() : size;
        out.append(in.sliced(i, at - i));
        i = at;
        if (i >= size)
            break;
        const QByteArrayView rest = in.sliced(i);
        if (rest.startsWith("<!--")) {
            // Comments are passed over whole, so that tags inside them are not taken for entries.
            // One that is never closed takes the rest of the input with it.
            const qsizetype end = QByteArrayView(in).indexOf("-->", i + 4);
            const qsizetype stop = end < 0 ? size : end + 3;
            out.append(in.sliced(i, stop - i));
            i = stop;
            continue;
        }
        if (rest.size() >= 2 && (rest[1] == '!' || rest[1] == '?')) {
            const qsizetype end = QByteArrayView(in).indexOf('>', i);
            const qsizetype stop = end < 0 ? size : end + 1;
            out.append(in.sliced(i, stop - i));
            i = stop;
            continue;
        }
        if (rest.size() >= 3 && rest[1] == '/' && isLetter(rest[2])) {
            qsizetype k = i + 2;
            while (k < size && !isSpace(in[k]) && in[k] != '>')
                ++k;
            const bool dt = sameName(in.sliced(i + 2, k - i - 2), "dt");
            while (k < size && isSpace(in[k]))
                ++k;
            // The entry's start tag has become an element that is already closed, so its end tag
            // would have nothing left to close. Only the plain form, with nothing but blanks
            // before the ">", is dropped.
            if (dt && k < size && in[k] == '>') {
                i = k + 1;
                continue;
            }
            // For other end tags just the "<" is copied here; the next round copies the rest as
            // ordinary text up to the following "<".
            out.append('<');
            ++i;
            continue;
        }
        // A "<" with no letter behind it, as in "a < b", starts no tag. Stepping over it by one
        // byte is what keeps the loop moving, as the search would find the same "<" again.
        if (rest.size() < 2 || !isLetter(rest[1])) {
            out.append('<');
            ++i;
            continue;
        }
        // A start tag: its name, then name[=value] pairs up to ">".
        qsizetype k = i + 1;
        while (k < size && !isSpace(in[k]) && in[k] != '>' && in[k] != '/')
            ++k;
        const QByteArrayView name = in.sliced(i + 1, k - i - 1);
        const bool dt = sameName(name, "dt");
        QByteArray tag = "<" + name.toByteArray();
        unsigned kept = 0;
        bool closed = false;
        while (k < size) {
            while (k < size && isSpace(in[k]))
                ++k;
            if (k >= size)
                break;
            if (in[k] == '>') {
                ++k;
                closed = true;
                break;
            }
            // A slash right before ">" closes the tag and is kept as such; any other slash between
            // attributes is skipped.
            if (in[k] == '/') {
                ++k;
                if (k < size && in[k] == '>') {
                    ++k;
                    closed = true;
                    tag += '/';
                    break;
                }
                continue;
            }
            const qsizetype nameFrom = k;
            // A slash may be part of the name unless it stands directly before ">", where it
            // belongs to the end of the tag.
            while (k < size && !isSpace(in[k]) && in[k] != '=' && in[k] != '>' &&
                   !(in[k] == '/' && k + 1 < size && in[k + 1] == '>'))
                ++k;
            const qsizetype nameTo = k;
            qsizetype valueTo = k;
            qsizetype v = k;
            while (v < size && isSpace(in[v]))
                ++v;
            // Blanks are allowed on both sides of "=". Without a "=", k stays at the end of the
            // name and valueTo equals nameTo, so the attribute counts as one without a value.
            if (v < size && in[v] == '=') {
                ++v;
                while (v < size && isSpace(in[v]))
                    ++v;
                if (v < size && (in[v] == '"' || in[v] == '\'')) {
                    // The value is skipped up to its closing quote, because a ">" inside quotes
                    // does not end the tag: HREF="a>b" is one value.
                    const qsizetype close = QByteArrayView(in).indexOf(in[v], v + 1);
                    if (close < 0) {
                        k = size; // an open quote at the end: the tag stays as written
                        break;
                    }
                    v = close + 1;
                } else {
                    // Without quotes the value runs to the next blank or ">", and slashes belong
                    // to it: HREF=a/b/> gives the value a/b/.
                    while (v < size && !isSpace(in[v]) && in[v] != '>')
                        ++v;
                }
                valueTo = v;
                k = v;
            }
            if (nameTo == nameFrom) {
                ++k; // a stray character where a name belongs
                continue;
            }
            const int which = keptAttribute(in.sliced(nameFrom, nameTo - nameFrom));
            // The attribute is copied as written, quotes and entities included, so that the parser
            // does the decoding. An entry's own <DT> keeps none.
            if (!dt && which >= 0 && !(kept & (1u << which))) {
                kept |= 1u << which;
                tag += ' ';
                tag += in.sliced(nameFrom, valueTo - nameFrom);
            }
        }
        if (!closed) {
            // Cut short inside the tag: the parser gets the rest as it stands.
            out.append(in.sliced(i));
            break;
        }
        if (dt) {
            out.append("<dt/>");
        } else {
            out.append(tag);
            out.append('>');
        }
        // k stands right behind the tag's ">", so the text that follows is copied in the next
        // round.
        i = k;
    }
    return out;
}

// ---------------------------------------------------------------- the end of the list

// Watches the parser close its lists. libxml2 closes whatever is open at the end of
// the input without a word; a list closed so, without a "</DL>" of its own, tells of a
// file cut short.
struct ListWatch
{
    // The parser's own handlers, which build the tree. They are kept here because the watching
    // functions replace them in the context and must pass each event on.
    startElementSAXFunc start = nullptr;
    endElementSAXFunc end = nullptr;
    int lists = 0;
    int deepest = 0; // the most elements open at once
    ParseControl* control = nullptr;
    // The input offset right behind the last "</DL>" that closed a list. The start value is one
    // that no real offset reaches, so the first end tag is never taken for a repeated one.
    unsigned long lastEndTag = ULONG_MAX;
    // Stays set once a single list has ended without its own tag; parse then refuses the whole
    // file.
    bool unclosed = false;
    bool stopped = false;
};

bool isDl(const xmlChar* name)
{
    return (name[0] | 0x20) == 'd' && (name[1] | 0x20) == 'l' && name[2] == 0;
}

// Right after its own end tag the input stands behind "</dl>" (blanks allowed before
// the ">"), and no other list was closed there.
bool closedByOwnTag(xmlParserInputPtr in, const ListWatch& watch)
{
    // The shortest end tag, "</dl>", has five bytes, so with fewer behind the read position there
    // can be none. The checks against `base` further down keep the backward steps inside the
    // buffer in the same way.
    const xmlChar* cur = in->cur;
    const xmlChar* base = in->base;
    if (!cur || !base || cur - base < 5 || cur[-1] != '>')
        return false;
    // The offset counts from the start of the input, including what the parser has already dropped
    // from its buffer. It tells apart two lists that end at one place: in "<DL><DL></DL>" at the
    // end of a file the outer list also ends right behind a "</DL>", but at the offset the inner
    // one has used, so it counts as unclosed.
    const unsigned long at = in->consumed + (unsigned long)(cur - base);
    if (at == watch.lastEndTag)
        return false;
    const xmlChar* p = cur - 2;
    while (p - base >= 4 && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
        --p;
    return p - base >= 3 && (p[0] | 0x20) == 'l' && (p[-1] | 0x20) == 'd' && p[-2] == '/' && p[-3] == '<';
}

// Called by the parser for each element it opens. The context arrives as `ctx` and carries the
// ListWatch in _private, which parse must set before parsing starts.
void watchStart(void* ctx, const xmlChar* name, const xmlChar** attrs)
{
    auto ctxt = static_cast<htmlParserCtxtPtr>(ctx);
    auto watch = static_cast<ListWatch*>(ctxt->_private);
    if (isDl(name))
        ++watch->lists;
    watch->deepest = qMax(watch->deepest, ctxt->nameNr);
    if (ParseControl* control = watch->control) {
        // Progress is the number of input bytes read so far. Relaxed order is enough for it and
        // for the stop flag, as each is a single value that no other data depends on.
        if (const xmlParserInputPtr in = ctxt->input; in && in->cur && in->base)
            control->done.store(qint64(in->consumed) + (in->cur - in->base), std::memory_order_relaxed);
        // The flag is looked at once for each element opened. After a stop the element is not
        // passed on, which leaves an incomplete tree; parse does not read it, as `stopped` makes
        // it report an error.
        if (control->stop.load(std::memory_order_relaxed)) {
            watch->stopped = true;
            xmlStopParser(ctxt);
            return;
        }
    }
    watch->start(ctx, name, attrs);
}

// The offset is remembered only for a list closed by its own tag, so that closedByOwnTag can
// recognise a second list ending at the same place. The parser's own handler must run in either
// case, or the tree would go wrong.
void watchEnd(void* ctx, const xmlChar* name)
{
    auto ctxt = static_cast<htmlParserCtxtPtr>(ctx);
    auto watch = static_cast<ListWatch*>(ctxt->_private);
    if (isDl(name)) {
        xmlParserInputPtr in = ctxt->input;
        if (in && closedByOwnTag(in, *watch))
            watch->lastEndTag = in->consumed + (unsigned long)(in->cur - in->base);
        else
            watch->unclosed = true;
    }
    watch->end(ctx, name);
}

// ---------------------------------------------------------------- texts

void appendText(const xmlNode* n, QByteArray& out)
{
    // Collects the text of all nested elements in document order and skips comments. The bytes are
    // joined before lineOf converts them, so the conversion to QString happens once.
    for (const xmlNode* c = n->children; c; c = c->next) {
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            if (c->content)
                out += reinterpret_cast<const char*>(c->content);
        } else if (c->type == XML_ELEMENT_NODE) {
            appendText(c, out);
        }
    }
}

// A name or title: its text on one line, line breaks and tabs as spaces, trimmed.
QString lineOf(const xmlNode* n)
{
    QString s;
    const xmlNode* c = n->children;
    // Most titles are a single text node and need no joining.
    if (c && !c->next && c->type == XML_TEXT_NODE && c->content) {
        s = QString::fromUtf8(reinterpret_cast<const char*>(c->content));
    } else {
        QByteArray bytes;
        appendText(n, bytes);
        s = QString::fromUtf8(bytes);
    }
    bool breaks = false;
    for (QChar ch : std::as_const(s)) {
        if (ch == u'\r' || ch == u'\n' || ch == u'\t') {
            breaks = true;
            break;
        }
    }
    if (breaks) {
        // CR LF must be replaced before the single characters, otherwise "a\r\nb" would get two
        // spaces instead of one.
        s.replace(u"\r\n"_s, u" "_s);
        s.replace(u'\r', u' ');
        s.replace(u'\n', u' ');
        s.replace(u'\t', u' ');
    }
    return s.trimmed();
}

// Elements that are the list's own structure, never part of a description.
bool isStructure(const xmlNode* n)
{
    // Two walks share this test: Description::collect leaves these elements out, and
    // Reader::readStructure visits exactly them. A name added here is therefore no longer part of
    // a description and is handled by Reader::visit instead.
    if (n->type != XML_ELEMENT_NODE)
        return false;
    const char* name = reinterpret_cast<const char*>(n->name);
    static const char* const names[] = {"dl", "dt", "dd", "a", "hr", "h1", "h2", "h3", "h4", "h5", "h6"};
    for (const char* s : names) {
        if (std::strcmp(name, s) == 0)
            return true;
    }
    return false;
}

// A description with its line breaks as CR LF. A <BR> is one; so is a line break in
// the text, except one right before or after a <BR>, which only lays out the file
// (this program writes CR "<BR>" CR LF).
class Description
{
public:
    // Adds one text node. The two markers for a neighbouring <BR> outlive the call, because a
    // break and the <BR> beside it arrive in separate calls.
    void text(QStringView t)
    {
        qsizetype i = 0;
        if (m_afterBr) {
            m_afterBr = false;
            if (t.startsWith(u"\r\n"))
                i = 2;
            else if (t.startsWith(u'\r') || t.startsWith(u'\n'))
                i = 1;
        }
        qsizetype from = i;
        for (; i < t.size(); ++i) {
            const QChar c = t[i];
            if (c != u'\r' && c != u'\n')
                continue;
            m_out.append(t.mid(from, i - from));
            if (c == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n')
                ++i;
            m_out.append(u"\r\n");
            // Marks that the output ends in a break taken from the text, which a <BR> coming next
            // replaces. Text added after it resets the mark to -1.
            m_rawBreakEnd = m_out.size();
            from = i + 1;
        }
        if (from < t.size()) {
            m_out.append(t.mid(from));
            m_rawBreakEnd = -1;
        }
    }
    // For CR "<BR>" CR LF between "a" and "b", text() first turns "a\r" into "a" CR LF; the <BR>
    // removes that break and writes its own, and the following text() call skips the CR LF before
    // "b". The result holds one break, not three.
    void lineBreak()
    {
        if (m_rawBreakEnd == m_out.size() && m_rawBreakEnd >= 2)
            m_out.chop(2);
        m_out += u"\r\n"_s;
        m_rawBreakEnd = -1;
        m_afterBr = true;
    }
    // Inline elements such as bold text are looked through for their words. The list's own
    // elements are passed over here, since Reader reads them separately.
    void collect(const xmlNode* n)
    {
        for (const xmlNode* c = n->children; c; c = c->next) {
            if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
                if (c->content)
                    text(QString::fromUtf8(reinterpret_cast<const char*>(c->content)));
            } else if (isElement(c, "br")) {
                lineBreak();
            } else if (c->type == XML_ELEMENT_NODE && !isStructure(c)) {
                collect(c);
            }
        }
    }
    QString result() const { return m_out.trimmed(); }

private:
    QString m_out;
    qsizetype m_rawBreakEnd = -1;
    bool m_afterBr = false;
};

bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// A file: URL as this program's export writes a local path goes back to that path;
// any other address stays as written.
QString storedAddress(const QString& href)
{
    // Turns the path /C:/Docs/a b.htm into C:\Docs\a b.htm. The result counts only if
    // archiveexport::netscapeAddress turns it back into the very address given, apart from the
    // older spelling below. This check keeps file addresses of another origin or form unchanged.
    if (!href.startsWith(u"file:"_s, Qt::CaseInsensitive))
        return href;
    const QUrl url(href, QUrl::StrictMode);
    // A host, a query or a fragment would be lost in a plain local path, so such addresses stay as
    // they are.
    if (!url.isValid() || !url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return href;
    QString path = url.path(QUrl::FullyDecoded);
    if (path.size() >= 4 && path[0] == u'/' && isAsciiLetter(path[1]) && path[2] == u':' && path[3] == u'/') {
        path.remove(0, 1);
        path.replace(u'/', u'\\');
    }
    // Earlier exports wrote "&" and "'" in the path as they are.
    QString older = archiveexport::netscapeAddress(path);
    if (older == href)
        return path;
    older.replace(u"%26"_s, u"&"_s);
    older.replace(u"%27"_s, u"'"_s);
    return older == href ? path : href;
}

QString quotedLabel(const QString& text)
{
    // Keeps the notes readable: a text of 61 characters becomes its first 57 and three dots, 60 in
    // all. Only the label is shortened, not the text that is imported.
    const QString t = text.size() > 60 ? text.left(57) + u"..."_s : text;
    return u"\u201E"_s + t + u"\u201C"_s;
}

// ---------------------------------------------------------------- the list

// Walks the parsed document in order and collects folders and bookmarks.
class Reader
{
public:
    // Call read once with the document and then finish once. Notes go straight into the Parsed
    // given here, while the folders stay in the Reader until finish hands them over.
    explicit Reader(Parsed& out) : m_out(out) {}

    void read(const xmlNode* n)
    {
        for (const xmlNode* c = n->children; c; c = c->next)
            visit(c);
    }

    void finish(const QString& fileName)
    {
        QList<ImportedFolder> folders;
        // Bookmarks outside every folder need a folder in the archive. It goes first and takes its
        // name from the page's heading, else from the file name without its last extension
        // ("a.b.html" gives "a.b"), else "Import".
        if (!m_fileFolder.bookmarks.isEmpty()) {
            m_fileFolder.name = m_h1;
            if (m_fileFolder.name.isEmpty())
                m_fileFolder.name = QFileInfo(QDir::fromNativeSeparators(fileName)).completeBaseName();
            if (m_fileFolder.name.isEmpty())
                m_fileFolder.name = u"Import"_s;
            folders << std::move(m_fileFolder);
        }
        // Entries are in the order of their headings. An empty folder is kept if it has no
        // subfolder; one that only groups others is dropped. The entries are moved out, so the
        // Reader is used up afterwards.
        for (Entry& e : m_entries) {
            // A folder of folders only lives on in their paths.
            if (!e.folder.bookmarks.isEmpty() || !e.hasSubfolder)
                folders << std::move(e.folder);
        }
        m_out.folders = std::move(folders);
    }

private:
    struct Entry
    {
        ImportedFolder folder;
        bool hasSubfolder = false;
    };
    // What a following <DD> would describe. None means that its text belongs to nothing that was
    // read and is dropped.
    enum class Last { None, Folder, Bookmark };

    // The folder that the list being read belongs to; -1 for none (outside every folder).
    int current() const
    {
        // A list without a heading belongs to the folder around it: with m_lists holding 0 and -1,
        // the inner list still adds to folder 0.
        for (qsizetype i = m_lists.size() - 1; i >= 0; --i) {
            if (m_lists[i] >= 0)
                return m_lists[i];
        }
        return -1;
    }
    // The reference points into m_entries, so it must not be kept across a call of heading(),
    // which appends to that list.
    ImportedFolder& folderAt(int index) { return index >= 0 ? m_entries[index].folder : m_fileFolder; }
    QString folderLabel(int index) const
    {
        return quotedLabel(index >= 0 ? m_entries[index].folder.name : u"(oberste Ebene)"_s);
    }
    void note(NoteKind kind, const QString& text)
    {
        m_out.notes << text;
        ++m_out.counts[kind];
    }

    void visit(const xmlNode* n)
    {
        if (n->type != XML_ELEMENT_NODE)
            return;
        const char* name = reinterpret_cast<const char*>(n->name);
        if (std::strcmp(name, "dt") == 0) {
            m_header = -1; // a heading without a list of its own was an empty folder
            m_last = Last::None;
            // parserInput closes each <DT> at once, so the link or heading normally follows as a
            // sibling and is visited next, not here.
            read(n);
        } else if (std::strcmp(name, "a") == 0) {
            bookmark(n);
        } else if (std::strcmp(name, "dd") == 0) {
            description(n);
        } else if (std::strcmp(name, "h3") == 0) {
            heading(n);
        } else if (std::strcmp(name, "dl") == 0) {
            // The list takes over the folder whose heading came just before, if there was one, and
            // m_header is cleared so that a list inside does not take it as well. When the list
            // ends, m_last is reset, so a description behind it is not given to the last bookmark
            // inside.
            m_lists.append(m_header);
            m_header = -1;
            m_last = Last::None;
            read(n);
            m_lists.removeLast();
            m_last = Last::None;
        } else if (std::strcmp(name, "hr") == 0) {
            m_last = Last::None;
            note(NoteKind::Separator, u"Trennlinie in "_s + folderLabel(current()) + u" weggelassen"_s);
        } else if (std::strcmp(name, "h1") == 0) {
            // A heading counts as the file's title only outside every list; inside one it is
            // ignored.
            if (m_lists.isEmpty() && m_h1.isNull())
                m_h1 = lineOf(n);
        } else if (std::strcmp(name, "head") != 0 && std::strcmp(name, "script") != 0 &&
                   std::strcmp(name, "style") != 0) {
            // Elements that mean nothing to the list, such as html, body or p, are looked through,
            // so it does not matter how deep they wrap it. Head, script and style hold no entries
            // and are left out.
            read(n);
        }
    }

    void heading(const xmlNode* n)
    {
        QString name = lineOf(n);
        if (name.isEmpty())
            name = u"Neuer Ordner"_s;
        const int parent = current();
        if (parent >= 0) {
            m_entries[parent].hasSubfolder = true;
            // The parent's name already contains its own path, so adding one level is enough: "A",
            // then "A / B", then "A / B / C".
            name = m_entries[parent].folder.name + u" / "_s + name;
        }
        m_entries.append(Entry{{name, {}}, false});
        // The folder now waits for its list. The next <DL> claims it; a <DT> or a link coming
        // first drops the claim, and what follows belongs to the surrounding folder.
        m_header = int(m_entries.size() - 1);
        m_last = Last::Folder;
        m_lastIndex = m_header;
    }

    void bookmark(const xmlNode* n)
    {
        // Both are reset before the early returns below. Otherwise the description of a skipped
        // entry would be attached to the bookmark before it.
        m_header = -1;
        m_last = Last::None;
        const QString titel = lineOf(n);
        const QString address = href(n);
        const int folder = current();
        const auto where = [&] { return quotedLabel(titel) + u" in "_s + folderLabel(folder); };
        if (address.isEmpty()) {
            // An anchor with neither text nor attributes is passed over without a note. Attributes
            // that parserInput removed do not count here.
            if (!titel.isEmpty() || n->properties)
                note(NoteKind::NoAddress, u"Eintrag "_s + where() + u" übersprungen: er hat keine Adresse"_s);
            return;
        }
        if (address.startsWith(u"place:"_s, Qt::CaseInsensitive)) {
            note(NoteKind::PlaceAddress,
                 u"Bookmark "_s + where() + u" übersprungen: die Adresse "_s + quotedLabel(address) +
                     u" ist eine Abfrage im Browser, aus dem die Datei stammt, und öffnet sonst nichts"_s);
            return;
        }
        // The keyword and tags are only reported; the bookmark itself is still imported.
        if (const QString keyword = QString::fromUtf8(attribute(n, "shortcuturl")).trimmed();
            !keyword.isEmpty())
            note(NoteKind::Keyword, u"Bookmark "_s + where() + u": Schlüsselwort "_s + quotedLabel(keyword) +
                                        u" nicht übernommen"_s);
        if (const QString tags = QString::fromUtf8(attribute(n, "tags")).trimmed(); !tags.isEmpty())
            note(NoteKind::Tags, u"Bookmark "_s + where() + u": Schlagwörter "_s + quotedLabel(tags) +
                                     u" nicht übernommen"_s);
        ImportedFolder& target = folderAt(folder);
        // Title and address are stored at full length and with all their characters. Fitting them
        // to the archive is left to apply.
        target.bookmarks.append(ImportedBookmark{titel, storedAddress(address), {}});
        m_last = Last::Bookmark;
        m_lastIndex = folder;
    }

    void description(const xmlNode* n)
    {
        Description d;
        d.collect(n);
        const QString text = d.result();
        if (!text.isEmpty()) {
            // last() finds an element because bookmark() appended one to this same folder when it
            // set m_last. If a bookmark already has a description, the first one stays.
            if (m_last == Last::Bookmark) {
                ImportedBookmark& b = folderAt(m_lastIndex).bookmarks.last();
                if (b.info.isEmpty())
                    b.info = text;
            } else if (m_last == Last::Folder) {
                note(NoteKind::FolderInfo,
                     u"Ordner "_s + quotedLabel(m_entries[m_lastIndex].folder.name) +
                         u": seine Beschreibung wurde nicht übernommen (Ordner haben im Archiv keine)"_s);
            }
        }
        // Must come before readStructure, which can read whole lists and sets m_last anew for what
        // it finds there.
        m_last = Last::None;
        // What the parser put inside the description (a folder's list after its
        // description, a rule) is read as usual.
        readStructure(n);
    }

    void readStructure(const xmlNode* n)
    {
        // The counterpart of Description::collect: it goes down through the same inline elements
        // but visits the structure that collect left out, so that each part of a <DD> is used
        // either as text or as list.
        for (const xmlNode* c = n->children; c; c = c->next) {
            if (isStructure(c))
                visit(c);
            else if (c->type == XML_ELEMENT_NODE)
                readStructure(c);
        }
    }

    Parsed& m_out;
    QList<Entry> m_entries;
    ImportedFolder m_fileFolder;
    QString m_h1;
    QList<int> m_lists; // per open list: its folder, -1 for a list of no folder
    int m_header = -1;  // the folder whose heading was read last, waiting for its list
    Last m_last = Last::None;
    // Holds a folder index that counts only while m_last is not None; for a bookmark outside every
    // folder it is -1, which folderAt understands.
    int m_lastIndex = -1;
};

// ---------------------------------------------------------------- fitting to the archive

// Replaces what Windows-1252 lacks by "?" and shortens to `width`; each change is a
// phrase in `changes`. `in` is the place in the phrase ("im Titel"), `field` the name.
void fit(QString& text, qsizetype width, const QString& field, const QString& in, QStringList& changes,
         NoteCounts& counts, NoteKind replaced, NoteKind shortened)
{
    // Replacing comes first, so that the width is measured on the text as it will be stored. Each
    // count rises by one per text, however many characters were replaced.
    if (!codepage::canHold(text)) {
        ++counts[replaced];
        changes << u"Zeichen \u201E"_s + codepage::unheldCharacters(text) + u"\u201C "_s + in +
                       u" durch \u201E?\u201C ersetzt"_s;
        text = codepage::decode(codepage::encode(text));
    }
    if (text.size() > width) {
        // Windows-1252 has one byte per character, so the width of the file's field can be
        // compared with the length of the text.
        text.truncate(width);
        // Never half a line break, and nothing blank at the end, which the file drops.
        while (text.endsWith(u' ') || text.endsWith(u'\r') || text.endsWith(u'\n'))
            text.chop(1);
        changes << field + u" auf "_s + QString::number(width) + u" Zeichen gekürzt"_s;
        ++counts[shortened];
    }
}

QString counted(int n, const QString& one, const QString& many)
{
    // Zero takes the plural: 0 and "Bookmark"/"Bookmarks" give "0 Bookmarks", 1 gives "1
    // Bookmark".
    return QString::number(n) + u' ' + (n == 1 ? one : many);
}

// One line of the summary: how many of one kind, and what became of them.
QString kindLine(NoteKind kind, int n)
{
    const bool one = n == 1;
    const QString count = QString::number(n);
    const QString unheld =
        u" Zeichen, die das Archiv nicht speichern kann; sie wurden durch \u201E?\u201C ersetzt"_s;
    // A new NoteKind needs its own case here; without one the summary would show a bare number.
    switch (kind) {
    case NoteKind::InvalidByte:
        return count +
               (one ? u" Byte der Datei ist kein gültiges UTF-8; es wurde durch \u201E?\u201C ersetzt"_s
                    : u" Bytes der Datei sind kein gültiges UTF-8; sie wurden durch \u201E?\u201C ersetzt"_s);
    case NoteKind::NoAddress:
        return count + (one ? u" Eintrag ohne Adresse wurde übersprungen"_s
                            : u" Einträge ohne Adresse wurden übersprungen"_s);
    case NoteKind::FolderInfo:
        return count +
               (one ? u" Beschreibung eines Ordners wurde nicht übernommen (Ordner haben im Archiv keine)"_s
                    : u" Beschreibungen von Ordnern wurden nicht übernommen (Ordner haben im Archiv keine)"_s);
    case NoteKind::Separator:
        return count + (one ? u" Trennlinie wurde weggelassen (das Archiv hat keine)"_s
                            : u" Trennlinien wurden weggelassen (das Archiv hat keine)"_s);
    case NoteKind::Keyword:
        return count + (one ? u" Schlüsselwort wurde nicht übernommen (das Archiv hat keine)"_s
                            : u" Schlüsselwörter wurden nicht übernommen (das Archiv hat keine)"_s);
    case NoteKind::Tags:
        return count +
               (one ? u" Bookmark hatte Schlagwörter; sie wurden nicht übernommen (das Archiv hat keine)"_s
                    : u" Bookmarks hatten Schlagwörter; sie wurden nicht übernommen (das Archiv hat keine)"_s);
    case NoteKind::PlaceAddress:
        return count +
               (one ? u" Bookmark mit einer Adresse \u201Eplace:\u201C wurde übersprungen (sie öffnet nur im Browser, aus dem die Datei stammt)"_s
                    : u" Bookmarks mit einer Adresse \u201Eplace:\u201C wurden übersprungen (sie öffnen nur im Browser, aus dem die Datei stammt)"_s);
    case NoteKind::ExistingFolder:
        return count + (one ? u" Ordner gab es schon; er wurde als Kopie angelegt"_s
                            : u" Ordner gab es schon; sie wurden als Kopie angelegt"_s);
    case NoteKind::NameCharacters:
        return count + (one ? u" Ordnername enthält"_s : u" Ordnernamen enthalten"_s) +
               (one ? u" Zeichen, die das Archiv nicht speichern kann; sie wurden durch \u201E?\u201C ersetzt"_s
                    : unheld);
    case NoteKind::NameShortened:
        return count + (one ? u" Ordnername wurde"_s : u" Ordnernamen wurden"_s) + u" auf "_s +
               QString::number(archivefiles::DirNameWidth) + u" Zeichen gekürzt"_s;
    case NoteKind::TitelCharacters:
        return count + (one ? u" Titel enthält"_s : u" Titel enthalten"_s) + unheld;
    case NoteKind::TitelShortened:
        return count + (one ? u" Titel wurde"_s : u" Titel wurden"_s) + u" auf "_s +
               QString::number(archivefiles::TitelWidth) + u" Zeichen gekürzt"_s;
    case NoteKind::InfoCharacters:
        return count + (one ? u" Beschreibung enthält"_s : u" Beschreibungen enthalten"_s) + unheld;
    case NoteKind::InfoShortened:
        return count + (one ? u" Beschreibung wurde"_s : u" Beschreibungen wurden"_s) + u" auf "_s +
               QString::number(archivefiles::InfoWidth) + u" Zeichen gekürzt"_s;
    case NoteKind::AddressCharacters:
        return count +
               (one ? u" Bookmark wurde übersprungen: seine Adresse enthält Zeichen, die das Archiv nicht speichern kann"_s
                    : u" Bookmarks wurden übersprungen: ihre Adresse enthält Zeichen, die das Archiv nicht speichern kann"_s);
    case NoteKind::AddressTooLong:
        return count +
               (one ? u" Bookmark wurde übersprungen: seine Adresse ist länger als "_s
                    : u" Bookmarks wurden übersprungen: ihre Adresse ist länger als "_s) +
               QString::number(archivefiles::UrlWidth) + u" Zeichen"_s;
    case NoteKind::FolderFull:
        return count +
               (one ? u" Bookmark wurde übersprungen: ein Ordner fasst höchstens "_s
                    : u" Bookmarks wurden übersprungen: ein Ordner fasst höchstens "_s) +
               QString::number(archivefiles::MaxRecords);
    case NoteKind::FolderSkipped:
        return count +
               (one ? u" Ordner konnte nicht angelegt werden und wurde mit seinen Bookmarks übersprungen"_s
                    : u" Ordner konnten nicht angelegt werden und wurden mit ihren Bookmarks übersprungen"_s);
    }
    return count;
}

} // namespace

Parsed parse(QByteArrayView data, const QString& fileName, ParseControl* control)
{
    Parsed out;
    // May be a view of `data`, so the caller's bytes must stay in place until parse returns.
    const Utf8Text text = utf8Text(data);
    if (const qsizetype bad = text.repaired.invalid; bad > 0) {
        out.counts[NoteKind::InvalidByte] = int(qMin<qsizetype>(bad, INT_MAX));
        out.notes << QString::number(bad) +
                         (bad == 1 ? u" Byte ist kein gültiges UTF-8"_s
                                   : u" Bytes sind kein gültiges UTF-8"_s) +
                         u" (das erste an Stelle "_s + QString::number(text.repaired.firstInvalid) +
                         u" der Datei) und wurde"_s + (bad == 1 ? QString() : u"n"_s) +
                         u" durch \u201E?\u201C ersetzt"_s;
    }
    // Tested after the conversion, because UTF-16 text is full of zero bytes until it has become
    // UTF-8.
    if (const qsizetype at = binaryByte(text.text); at >= 0) {
        out.error = u"Sie enthält Binärdaten (das Steuerzeichen 0x"_s +
                    QString::number(uchar(text.text[at]), 16).rightJustified(2, u'0').toUpper() +
                    u"), ist also keine Bookmark-Datei oder beschädigt."_s;
        return out;
    }
    if (text.text.isEmpty()) {
        out.error = u"Sie enthält keine Liste von Bookmarks, ist also keine Bookmark-Datei."_s;
        return out;
    }
    if (text.text.size() > INT_MAX) {
        out.error = u"Sie ist zu groß."_s;
        return out;
    }

    xmlInitParser();
    htmlParserCtxtPtr ctxt = htmlNewParserCtxt();
    if (!ctxt) {
        out.error = u"Es ist nicht genug Speicher frei."_s;
        return out;
    }
    ListWatch watch;
    // The original handlers must be saved before they are replaced, as the watching functions call
    // them. The watch lives on the stack, which is enough because the context that points to it is
    // freed in this function.
    watch.start = ctxt->sax->startElement;
    watch.end = ctxt->sax->endElement;
    ctxt->sax->startElement = watchStart;
    ctxt->sax->endElement = watchEnd;
    ctxt->_private = &watch;
    watch.control = control;
    const QByteArray input = parserInput(text.text);
    // The size is that of the rewritten text, not of the file, because the progress in `done`
    // counts bytes of this text too.
    if (control)
        control->inputSize = input.size();
    htmlDocPtr doc =
        htmlCtxtReadMemory(ctxt, input.data(), int(input.size()), nullptr, "UTF-8", kParseOptions);
    // The parser stops at its depth limit and closes what is open, as at a file's end.
    const bool tooDeep = ctxt->instate == XML_PARSER_EOF && ctxt->errNo == XML_ERR_INTERNAL_ERROR &&
                         watch.deepest >= kDepthLimit;
    // The context's state and error had to be read before this. The document does not belong to
    // the context and stays valid until xmlFreeDoc below.
    htmlFreeParserCtxt(ctxt);
    if (!doc) {
        out.error = u"Sie ließ sich nicht als HTML lesen."_s;
        return out;
    }
    // The order matters: after a stop or at the depth limit lists are left without their own end
    // tag, so testing `unclosed` first would call a complete file truncated. The depth named to
    // the user is 250, which is 256 less six levels for what surrounds the folders.
    if (watch.stopped) {
        out.error = u"Das Lesen wurde abgebrochen."_s;
    } else if (tooDeep) {
        out.error = u"Sie ist zu tief verschachtelt: ihre Ordner und Elemente liegen mehr als "_s +
                    QString::number(kDepthLimit - 6) +
                    u" Ebenen tief ineinander, tiefer liest das Programm keine Datei."_s;
    } else if (watch.lists == 0) {
        out.error = u"Sie enthält keine Liste von Bookmarks, ist also keine Bookmark-Datei."_s;
    } else if (watch.unclosed) {
        out.error =
            u"Sie ist unvollständig: ihre Liste der Bookmarks endet, ohne geschlossen zu werden. Die Datei ist wohl abgeschnitten oder beschädigt."_s;
    } else {
        Reader reader(out);
        reader.read(reinterpret_cast<const xmlNode*>(doc));
        reader.finish(fileName);
    }
    xmlFreeDoc(doc);
    // A refused file yields no folders, and notes about replaced bytes would mean nothing beside
    // the error.
    if (!out.error.isEmpty()) {
        out.folders.clear();
        out.notes.clear();
    }
    return out;
}

Applied apply(Book& book, const Parsed& parsed)
{
    Applied out;
    if (!parsed) {
        out.error = parsed.error;
        return out;
    }
    // AddThema would refuse each folder for the same reason. Asking first gives one clear error
    // instead of a list of skipped folders.
    if (book.isUnread()) {
        out.error =
            u"Solange das Archiv nicht geladen werden konnte, kann nichts importiert werden, damit seine Dateien erhalten bleiben. Laden Sie es neu (\u201EArchiv\u201C, \u201ELaden\u201C), sobald es lesbar ist."_s;
        return out;
    }
    out.notes = parsed.notes;
    out.counts = parsed.counts;

    // Holds the names in the archive and, as the loop goes on, those given to imported folders, so
    // that two folders of one file also get different names.
    QSet<QString> taken;
    if (const auto col = book.colThema()) {
        for (const auto& t : *col)
            taken.insert(t->DirName());
    }

    // The folders first, then their bookmarks: every folder added before the heap is
    // full of bookmarks keeps adding them cheap.
    struct Added
    {
        std::shared_ptr<Thema> thema;
        QString name;
        QStringList notes; // about the folder itself, listed before its bookmarks
        NoteCounts counts;
    };
    QList<Added> added;
    QStringList skipped;
    const qsizetype width = archivefiles::DirNameWidth;
    for (qsizetype f = 0; f < parsed.folders.size(); ++f) {
        const ImportedFolder& source = parsed.folders[f];
        QString base = source.name;
        QStringList changes;
        NoteCounts folderCounts;
        // The name is fitted before it is compared, since replacing and shortening can make two
        // different names equal.
        fit(base, width, u"Name"_s, u"im Namen"_s, changes, folderCounts, NoteKind::NameCharacters,
            NoteKind::NameShortened);
        QString name = base;
        for (int n = 1; taken.contains(name); ++n) {
            const QString suffix = u" ("_s + QString::number(n) + u')';
            // The suffix is put on `base`, not on the last attempt, so "Links" becomes "Links (1)"
            // and then "Links (2)". A name that fills the width loses its last four characters to
            // make room for " (1)".
            name = base.left(width - suffix.size()).trimmed() + suffix;
        }
        if (name != base) {
            changes << u"heißt \u201E"_s + name + u"\u201C, da es den Namen schon gibt"_s;
            ++folderCounts[NoteKind::ExistingFolder];
        }
        QStringList notes;
        if (!changes.isEmpty())
            notes << u"Ordner "_s + quotedLabel(source.name) + u": "_s + changes.join(u"; "_s);

        // Counted anew for each folder, so that each goes behind the one before and the file's
        // order is kept. The Book may have no collection until the first folder is added.
        const int after = book.colThema() ? book.colThema()->Count() : 0;
        const EditResult result = book.AddThema(name, after);
        if (!result) {
            // AddThema's text can have a second line with advice to the user; the note takes the
            // first line only.
            const QString reason = result.error.section(u'\n', 0, 0);
            // One refusal ends the adding, and this folder and all after it are noted as skipped.
            // Because the loop stops here, added[f] belongs to parsed.folders[f], which the second
            // loop relies on.
            for (qsizetype g = f; g < parsed.folders.size(); ++g) {
                const ImportedFolder& left = parsed.folders[g];
                ++out.counts[NoteKind::FolderSkipped];
                skipped << u"Ordner "_s + quotedLabel(left.name) + u" mit "_s +
                               counted(int(left.bookmarks.size()), u"Bookmark"_s, u"Bookmarks"_s) +
                               u" übersprungen"_s + (reason.isEmpty() ? QString() : u": "_s + reason);
            }
            break;
        }
        taken.insert(name);
        if (out.firstPosition == 0)
            out.firstPosition = result.position;
        // Shares the Thema with the Book's collection, so what the second loop sets on it takes
        // effect in the archive.
        added.append({book.colThema()->Item(result.position), name, notes, folderCounts});
    }

    for (qsizetype f = 0; f < added.size(); ++f) {
        const ImportedFolder& source = parsed.folders[f];
        const Added& target = added[f];
        out.notes += target.notes;
        for (auto c = target.counts.cbegin(); c != target.counts.cend(); ++c)
            out.counts[c.key()] += c.value();
        // The new folder has no bookmarks yet, so the collection is built apart and handed over
        // whole. This does without AddBookmark and its call to the change listener for every
        // single bookmark.
        auto col = std::make_shared<BookmarkCollection>();
        col->reserve(int(qMin<qsizetype>(source.bookmarks.size(), archivefiles::MaxRecords)));
        qsizetype i = 0;
        // The limit applies to the bookmarks taken, not to those looked at, so skipped ones use up
        // no place. Where i stops tells how many are left over.
        for (; i < source.bookmarks.size() && col->Count() < archivefiles::MaxRecords; ++i) {
            const ImportedBookmark& b = source.bookmarks[i];
            const auto what = [&] {
                return u"Bookmark "_s + quotedLabel(b.titel) + u" in "_s + quotedLabel(target.name) + u": "_s;
            };
            // An address the archive can hold is kept exactly as written; others are
            // percent-encoded. An empty result means that no equivalent form exists.
            QString url = codepage::canHold(b.url) ? b.url : codepage::storableAddress(b.url);
            if (url.isEmpty()) {
                ++out.counts[NoteKind::AddressCharacters];
                out.notes << what() + u"übersprungen, die Adresse enthält Zeichen (\u201E"_s +
                                 codepage::unheldCharacters(b.url) +
                                 u"\u201C), die das Archiv nicht speichern kann"_s;
                continue;
            }
            // Measured after the encoding, which makes an address longer. A title may be
            // shortened, but a shortened address would lead somewhere else, so the bookmark is
            // skipped.
            if (url.size() > archivefiles::UrlWidth) {
                ++out.counts[NoteKind::AddressTooLong];
                out.notes << what() + u"übersprungen, die Adresse ist länger als "_s +
                                 QString::number(archivefiles::UrlWidth) + u" Zeichen"_s;
                continue;
            }
            // Copies, because `parsed` is constant and the notes name the bookmark by its original
            // title.
            QString titel = b.titel;
            QString info = b.info;
            QStringList bookmarkChanges;
            fit(titel, archivefiles::TitelWidth, u"Titel"_s, u"im Titel"_s, bookmarkChanges, out.counts,
                NoteKind::TitelCharacters, NoteKind::TitelShortened);
            fit(info, archivefiles::InfoWidth, u"Beschreibung"_s, u"in der Beschreibung"_s, bookmarkChanges,
                out.counts, NoteKind::InfoCharacters, NoteKind::InfoShortened);
            if (!bookmarkChanges.isEmpty())
                out.notes << what() + bookmarkChanges.join(u"; "_s);
            auto mark = std::make_shared<Bookmark>();
            // Numbers follow the order in the collection, 1, 2, 3 and so on without gaps for
            // skipped bookmarks, and end at MaxRecords at the latest.
            mark->setNr(qint16(col->Count() + 1));
            mark->setTitel(std::move(titel));
            mark->setUrl(std::move(url));
            mark->setInfo(std::move(info));
            col->Add(std::move(mark));
        }
        if (i < source.bookmarks.size()) {
            out.counts[NoteKind::FolderFull] += int(source.bookmarks.size() - i);
            out.notes << u"Ordner "_s + quotedLabel(target.name) + u": "_s +
                             counted(int(source.bookmarks.size() - i), u"Bookmark"_s, u"Bookmarks"_s) +
                             u" übersprungen, ein Ordner fasst höchstens "_s +
                             QString::number(archivefiles::MaxRecords);
        }
        ++out.folders;
        out.bookmarks += col->Count();
        if (col->Count() > 0) {
            // Sets the counter to the highest number given, so that it is not below the numbers
            // held when a bookmark is added later. It must come before the next line, which moves
            // `col` away.
            target.thema->setItCounter(qint16(col->Count()));
            target.thema->setColBookmark(std::move(col));
        }
        // AddThema marks the Book but not the folder. Without this mark a save would list the
        // folder in the index and not write its file, and that holds for an empty folder too.
        target.thema->setIsEdit(true);
    }
    // Added last, so that the notes on imported folders stay in the file's order and the skipped
    // folders follow.
    out.notes += skipped;
    if (out.folders > 0)
        book.setIsEdit(true);
    return out;
}

Applied importFile(Book& book, const QString& path)
{
    const filestore::ReadResult read = filestore::read(path);
    // A failed read and a missing file are told apart: the first brings its own error text, the
    // second is reported as a success with `exists` false.
    if (!read.result) {
        Applied out;
        out.error = read.result.error;
        return out;
    }
    if (!read.exists) {
        Applied out;
        out.error = u"Sie ist nicht vorhanden."_s;
        return out;
    }
    return apply(book, parse(read.data, path));
}

QString summary(const QString& path, const Applied& applied)
{
    QString s = u"Aus der Datei "_s + quotedPath(path) + u" wurden "_s +
                counted(applied.folders, u"Ordner"_s, u"Ordner"_s) + u" mit "_s +
                counted(applied.bookmarks, u"Bookmark"_s, u"Bookmarks"_s) + u" importiert."_s;
    // The counts give one line per kind, which keeps the message short however many notes there
    // are; details() lists the notes one by one.
    if (!applied.counts.isEmpty()) {
        s += u"\n\nNicht oder verändert übernommen:"_s;
        for (auto c = applied.counts.cbegin(); c != applied.counts.cend(); ++c)
            s += u"\n- "_s + kindLine(c.key(), c.value());
        if (!applied.notes.isEmpty())
            s += u"\n\nJede einzelne Stelle steht in den Details."_s;
    }
    // Left out when no folder was added, as the archive is then unchanged and there is nothing to
    // save.
    if (applied.folders > 0)
        s += u"\n\nDas Archiv ist geändert; gespeichert wird es erst mit \u201ESpeichern\u201C."_s;
    return s;
}

QString details(const Applied& applied)
{
    return applied.notes.join(u'\n');
}

QString quotedPath(const QString& path)
{
    return u"\u201E"_s + QDir::toNativeSeparators(path) + u"\u201C"_s;
}

} // namespace bookmarkimport
