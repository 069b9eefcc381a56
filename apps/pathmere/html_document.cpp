// Reading a page's title and body from an HTML5 parse tree, and the HTML
// serialization of the body (see html_document.h).
#include "apps/pathmere/html_document.h"

#include <gumbo.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "apps/pathmere/parser_memory.h"

namespace {

const GumboVector& ChildrenOf(const GumboNode* node) {
    return node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
}

bool IsElement(const GumboNode* node) {
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

bool IsHtml(const GumboNode* node, GumboTag tag) {
    return IsElement(node) && node->v.element.tag == tag &&
           node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

bool IsText(const GumboNode* node) {
    return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
           node->type == GUMBO_NODE_CDATA;
}

// ---- document.title ----------------------------------------------------

// The first HTML title element in tree order. Template contents are not part
// of the document's tree, and foreign elements hold no HTML title.
const GumboNode* FindTitle(const GumboNode* root) {
    std::vector<const GumboNode*> pending{root};
    while (!pending.empty()) {
        const GumboNode* node = pending.back();
        pending.pop_back();
        if (IsHtml(node, GUMBO_TAG_TITLE)) return node;
        if (node->type == GUMBO_NODE_TEMPLATE) continue;
        if (node->type != GUMBO_NODE_DOCUMENT && node->type != GUMBO_NODE_ELEMENT) continue;
        const GumboVector& children = ChildrenOf(node);
        for (unsigned i = children.length; i-- > 0;)
            pending.push_back(static_cast<const GumboNode*>(children.data[i]));
    }
    return nullptr;
}

bool IsAsciiWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The title's child text, with runs of ASCII whitespace made one space and
// none at either end.
std::string TitleText(const GumboNode* title) {
    std::string out;
    bool blank = false;
    const GumboVector& children = ChildrenOf(title);
    for (unsigned i = 0; i < children.length; ++i) {
        auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (!IsText(child)) continue;
        for (const char* p = child->v.text.text; *p; ++p) {
            if (IsAsciiWhitespace(*p)) {
                blank = !out.empty();
                continue;
            }
            if (blank) out.push_back(' ');
            blank = false;
            out.push_back(*p);
        }
    }
    return out;
}

// ---- document.body -----------------------------------------------------

// The html element's first body or frameset child.
const GumboNode* FindBody(const GumboNode* root) {
    if (!root || !IsHtml(root, GUMBO_TAG_HTML)) return nullptr;
    const GumboVector& children = ChildrenOf(root);
    for (unsigned i = 0; i < children.length; ++i) {
        auto* child = static_cast<const GumboNode*>(children.data[i]);
        if (IsHtml(child, GUMBO_TAG_BODY) || IsHtml(child, GUMBO_TAG_FRAMESET)) return child;
    }
    return nullptr;
}

// ---- HTML serialization ------------------------------------------------

// Elements without contents or end tag.
bool SerializesAsVoid(const GumboNode* node) {
    if (node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML) return false;
    switch (node->v.element.tag) {
        case GUMBO_TAG_AREA:
        case GUMBO_TAG_BASE:
        case GUMBO_TAG_BASEFONT:
        case GUMBO_TAG_BGSOUND:
        case GUMBO_TAG_BR:
        case GUMBO_TAG_COL:
        case GUMBO_TAG_EMBED:
        case GUMBO_TAG_FRAME:
        case GUMBO_TAG_HR:
        case GUMBO_TAG_IMG:
        case GUMBO_TAG_INPUT:
        case GUMBO_TAG_KEYGEN:
        case GUMBO_TAG_LINK:
        case GUMBO_TAG_META:
        case GUMBO_TAG_PARAM:
        case GUMBO_TAG_SOURCE:
        case GUMBO_TAG_TRACK:
        case GUMBO_TAG_WBR:
            return true;
        default:
            return false;
    }
}

// Elements whose text is written as it is. (A noscript element holds markup,
// as scripts do not run, so its text is escaped like any other.)
bool HoldsRawText(const GumboNode* node) {
    if (!node || !IsElement(node) || node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML)
        return false;
    switch (node->v.element.tag) {
        case GUMBO_TAG_STYLE:
        case GUMBO_TAG_SCRIPT:
        case GUMBO_TAG_XMP:
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_NOEMBED:
        case GUMBO_TAG_NOFRAMES:
        case GUMBO_TAG_PLAINTEXT:
            return true;
        default:
            return false;
    }
}

void AppendLowered(std::string& out, const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
}

// The element's name as the DOM holds it: the parser's name for a known
// tag, the source's name lower-cased for another, and SVG's mixed-case
// names (foreignObject, clipPath, ...) for SVG elements.
void AppendTagName(std::string& out, const GumboElement& element) {
    GumboStringPiece source = element.original_tag;
    if (source.length > 0) gumbo_tag_from_original_text(&source);
    if (element.tag_namespace == GUMBO_NAMESPACE_SVG && source.length > 0) {
        if (const char* svgName = gumbo_normalize_svg_tagname(&source)) {
            out += svgName;
            return;
        }
    }
    if (element.tag != GUMBO_TAG_UNKNOWN) {
        out += gumbo_normalized_tagname(element.tag);
        return;
    }
    AppendLowered(out, source.data, source.length);
}

void AppendAttributeName(std::string& out, const GumboAttribute& attribute) {
    switch (attribute.attr_namespace) {
        case GUMBO_ATTR_NAMESPACE_XLINK:
            out += "xlink:";
            break;
        case GUMBO_ATTR_NAMESPACE_XML:
            out += "xml:";
            break;
        case GUMBO_ATTR_NAMESPACE_XMLNS:
            if (std::string_view(attribute.name) == "xmlns") break;
            out += "xmlns:";
            break;
        default:
            break;
    }
    out += attribute.name;
}

// Escapes "&", U+00A0 and, in attribute values, '"', in text '<' and '>';
// the browser also writes '<' and '>' in attribute values as references.
void AppendEscaped(std::string& out, const char* text, bool attributeMode) {
    for (const char* p = text; *p; ++p) {
        switch (*p) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                if (attributeMode)
                    out += "&quot;";
                else
                    out.push_back('"');
                break;
            case '\xC2':
                if (p[1] == '\xA0') {
                    out += "&nbsp;";
                    ++p;
                } else {
                    out.push_back(*p);
                }
                break;
            default:
                out.push_back(*p);
        }
    }
}

void AppendStartTag(std::string& out, const GumboNode* node) {
    const GumboElement& element = node->v.element;
    out.push_back('<');
    AppendTagName(out, element);
    for (unsigned i = 0; i < element.attributes.length; ++i) {
        auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        out.push_back(' ');
        AppendAttributeName(out, *attribute);
        out += "=\"";
        AppendEscaped(out, attribute->value, true);
        out.push_back('"');
    }
    out.push_back('>');
}

void AppendEndTag(std::string& out, const GumboNode* node) {
    out += "</";
    AppendTagName(out, node->v.element);
    out.push_back('>');
}

struct OpenElement {
    const GumboNode* node;
    unsigned next = 0;   // the next child to write
    size_t written = 0;  // bytes of that child's text already written
};

// Whitespace as the source has it, line ends made "\n" as the parser makes them.
std::string SourceWhitespace(const char* text, size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < length && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The tree builder closes a form element by its end tag without first
// placing the whitespace read before the tag, which then lands after the
// form, joined in one text node with what follows (the node's source runs across
// the end tag); a browser has that whitespace inside the form. So the part
// of such a node that comes before the end tag in the source is written
// inside the form, and left out in the parent.
void TakeBackTrailingText(std::string& out, const GumboNode* element, OpenElement& parent) {
    if (!IsHtml(element, GUMBO_TAG_FORM)) return;
    const GumboVector& siblings = ChildrenOf(parent.node);
    if (parent.next >= siblings.length || parent.written != 0) return;
    auto* sibling = static_cast<const GumboNode*>(siblings.data[parent.next]);
    if (sibling->type != GUMBO_NODE_WHITESPACE && sibling->type != GUMBO_NODE_TEXT) return;
    std::string_view source(sibling->v.text.original_text.data,
                            sibling->v.text.original_text.length);
    size_t endTag = source.find("</");
    if (endTag == std::string_view::npos || endTag == 0) return;
    for (size_t i = 0; i < endTag; ++i)
        if (!IsAsciiWhitespace(source[i])) return;
    std::string inside = SourceWhitespace(source.data(), endTag);
    if (std::string_view(sibling->v.text.text).substr(0, inside.size()) != inside) return;
    out += inside;
    parent.written = inside.size();
}

// The outer HTML of element, without recursion: a deeply nested page cannot
// exhaust the stack. sizeHint: about how long it will be (room is made for
// it at once, so a large page is not copied as it grows).
std::string OuterHtml(const GumboNode* element, size_t sizeHint) {
    std::string out;
    out.reserve(sizeHint);
    std::vector<OpenElement> open;
    AppendStartTag(out, element);
    if (SerializesAsVoid(element)) return out;
    open.push_back({element});
    while (!open.empty()) {
        OpenElement& step = open.back();
        const GumboVector& children = ChildrenOf(step.node);
        if (step.next == children.length) {
            if (open.size() > 1) TakeBackTrailingText(out, step.node, open[open.size() - 2]);
            AppendEndTag(out, step.node);
            open.pop_back();
            continue;
        }
        auto* child = static_cast<const GumboNode*>(children.data[step.next++]);
        const size_t written = std::exchange(step.written, 0);
        switch (child->type) {
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE:
                AppendStartTag(out, child);
                if (!SerializesAsVoid(child)) open.push_back({child});
                break;
            case GUMBO_NODE_COMMENT:
                out += "<!--";
                out += child->v.text.text;
                out += "-->";
                break;
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA: {
                const char* text = child->v.text.text + written;
                if (HoldsRawText(step.node))
                    out += text;
                else
                    AppendEscaped(out, text, false);
                break;
            }
            default:
                break;
        }
    }
    return out;
}

// ---- Nesting ---------------------------------------------------------------

// Elements that never stay open or that close themselves when a sibling
// starts: they add no lasting depth.
bool AddsNoDepth(std::string_view name) {
    static constexpr std::string_view kNames[] = {
        "area",   "base",  "br",   "col",  "dd",       "dt",       "embed", "hr",
        "img",    "input", "li",   "link", "meta",     "option",   "p",     "param",
        "source", "td",    "th",   "tr",   "track",    "wbr",      "tbody", "thead",
        "tfoot",  "html",  "head", "body", "optgroup", "colgroup", "frame", "keygen"};
    for (std::string_view known : kNames)
        if (name == known) return true;
    return false;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// An estimate of the parser's work from how deep the markup nests: the sum,
// over start tags, of the elements open when each begins. The tree builder
// looks through the open elements for many tags, so deeply nested markup
// costs it time that grows with the square of the depth.
uint64_t NestingWork(std::string_view text) {
    uint64_t work = 0, depth = 0;
    std::string name;
    for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
        bool closing = at + 1 < text.size() && text[at + 1] == '/';
        size_t p = at + (closing ? 2 : 1);
        if (p >= text.size() || !IsAsciiLetter(text[p])) continue;
        name.clear();
        while (p < text.size() && name.size() < 16 && (IsAsciiLetter(text[p]) || text[p] == '-'))
            name.push_back(static_cast<char>(text[p++] | 0x20));
        if (AddsNoDepth(name)) continue;
        if (closing) {
            if (depth > 0) --depth;
        } else {
            work += depth++;
        }
    }
    return work;
}

// Past this the parse would take more than seconds; no real page comes near
// (a large page's sum is a few million).
constexpr uint64_t kMaxNestingWork = 400'000'000;

}  // namespace

bool ReadHtmlDocument(std::string_view utf8, HtmlDocumentParts* parts, std::string* reason) {
    if (NestingWork(utf8) > kMaxNestingWork) {
        *reason = "markup nested too deeply to read as a page";
        return false;
    }
    CParserMemory memory;
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;  // parse errors are not reported; recording them costs time
    memory.Use(options);
    // The output lives in memory and is freed with it.
    GumboOutput* output = gumbo_parse_with_options(&options, utf8.data(), utf8.size());
    *parts = HtmlDocumentParts{};
    if (!output) return true;
    if (const GumboNode* title = FindTitle(output->document)) parts->title = TitleText(title);
    if (const GumboNode* body = FindBody(output->root))
        parts->bodyOuter = OuterHtml(body, utf8.size());
    return true;
}
