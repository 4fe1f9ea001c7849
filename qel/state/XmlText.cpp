#include "qel/state/XmlText.h"

#include "qel/state/Utf8Text.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Latin-1 bytes as UTF-8.
std::string Utf8FromBytes(const char* pch, size_t cb)
{
    std::string strOut;
    strOut.reserve(cb * 2);
    for (size_t i = 0; i < cb; ++i)
    {
        const auto u = static_cast<unsigned char>(pch[i]);
        if (u < 0x80)
        {
            strOut += static_cast<char>(u);
            continue;
        }
        strOut += static_cast<char>(0xc0 | (u >> 6));
        strOut += static_cast<char>(0x80 | (u & 0x3f));
    }
    return strOut;
}

// Whether the bytes were meant as UTF-8 even where they are not: they have
// its shape, or they hold a byte only UTF-8 writes (0x80 to 0x9f are control
// codes to a reader of one byte per character, never text) or a lead byte
// followed by a continuation byte, as a sequence cut short leaves them.
// Anything else was written one byte per character.
bool MeantAsUtf8(const char* pch, size_t cb)
{
    if (HasUtf8Shape(pch, cb))
        return true;
    for (size_t i = 0; i < cb; ++i)
    {
        const auto u = static_cast<unsigned char>(pch[i]);
        if (u >= 0x80 && u <= 0x9f)
            return true;
        if (u >= 0xc0 && i + 1 < cb && (static_cast<unsigned char>(pch[i + 1]) & 0xc0) == 0x80)
            return true;
    }
    return false;
}

bool IsWhiteSpace(const char* sz)
{
    for (; *sz != '\0'; ++sz)
        if (*sz != ' ' && *sz != '\t' && *sz != '\n' && *sz != '\r')
            return false;
    return true;
}

bool IsValidName(const char* szName)
{
    return szName[0] != '\0' && juce::XmlElement::isValidXmlName(juce::String::fromUTF8(szName));
}

// Builds the element of one node; false when anything below it is refused.
// The children are walked from the last and prepended, as JUCE appends by
// walking its list.
bool BuildElement(const pugi::xml_node& node, int iDepth, juce::XmlElement*& pElement)
{
    pElement = nullptr;
    if (iDepth > kcXmlMaxDepth || !IsValidName(node.name()))
        return false;
    auto element = std::make_unique<juce::XmlElement>(juce::String::fromUTF8(node.name()));
    int cAttributes = 0;
    for (const pugi::xml_attribute& attribute : node.attributes())
    {
        if (++cAttributes > kcXmlMaxAttributes || !IsValidName(attribute.name()))
            return false;
        const juce::Identifier name(juce::String::fromUTF8(attribute.name()));
        // A repeated attribute makes the text unreadable, as XML says.
        if (element->hasAttribute(name.toString()))
            return false;
        const char* szValue = attribute.value();
        element->setAttribute(name, StringFromUtf8(szValue, std::strlen(szValue)));
    }
    for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
    {
        switch (child.type())
        {
            case pugi::node_element:
            {
                juce::XmlElement* pChild = nullptr;
                if (!BuildElement(child, iDepth + 1, pChild))
                    return false;
                element->prependChildElement(pChild);
                break;
            }
            case pugi::node_pcdata:
            case pugi::node_cdata:
                if (!IsWhiteSpace(child.value()))
                    return false;
                break;
            case pugi::node_comment:
                break;
            default:
                // Declarations, DOCTYPEs and processing instructions inside an element.
                return false;
        }
    }
    pElement = element.release();
    return true;
}

std::unique_ptr<juce::XmlElement> ParseUtf8(const std::string& strText)
{
    pugi::xml_document document;
    // Entities other than XML's own five and character references are never
    // expanded; DOCTYPEs and processing instructions are parsed only to be
    // refused, comments only to see what comes first; white-space text is
    // dropped. As a fragment, text outside the element is kept to be refused.
    const unsigned uOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_declaration | pugi::parse_doctype
                            | pugi::parse_pi | pugi::parse_comments | pugi::parse_fragment;
    const pugi::xml_parse_result result =
        document.load_buffer(strText.data(), strText.size(), uOptions, pugi::encoding_utf8);
    if (!result)
        return nullptr;

    pugi::xml_node root;
    bool bFirst = true;
    for (const pugi::xml_node& node : document.children())
    {
        const bool bLeadingDeclaration = bFirst && node.type() == pugi::node_declaration;
        bFirst = false;
        if (bLeadingDeclaration)
            continue;
        if (node.type() == pugi::node_comment || (node.type() == pugi::node_pcdata && IsWhiteSpace(node.value())))
            continue;
        if (node.type() != pugi::node_element || root)
            return nullptr;
        root = node;
    }
    if (!root)
        return nullptr;
    juce::XmlElement* pElement = nullptr;
    if (!BuildElement(root, 1, pElement))
        return nullptr;
    return std::unique_ptr<juce::XmlElement>(pElement);
}
}

std::unique_ptr<juce::XmlElement> XmlFromText(const char* pchText, size_t cbText)
{
    if (pchText == nullptr)
        return nullptr;
    cbText = static_cast<size_t>(std::find(pchText, pchText + cbText, '\0') - pchText);
    if (cbText == 0)
        return nullptr;
    return ParseUtf8(MeantAsUtf8(pchText, cbText) ? SanitiseUtf8(pchText, cbText) : Utf8FromBytes(pchText, cbText));
}

std::unique_ptr<juce::XmlElement> XmlFromText(const juce::String& strText)
{
    const char* szText = strText.toRawUTF8();
    return XmlFromText(szText, std::strlen(szText));
}
