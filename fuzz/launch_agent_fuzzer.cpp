// The launch-agent writer with arbitrary names and arguments: every property list it gives
// is well-formed XML (libxml2 reads it) and carries the name and the arguments back
// unchanged; whatever it refuses holds text no XML document can carry.
//
// Input: the argument count (last byte), then the name and each argument as libFuzzer
// random-length strings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fuzzer/FuzzedDataProvider.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "fuzz/check.h"
#include "shell/services/launch_agent_plist.h"
#include "base/utf8.h"

namespace {

// XML 1.0's Char production, for valid UTF-8 text.
bool xml_can_carry(std::string_view text)
{
    // Text that is not valid UTF-8 cannot be carried, whatever its bytes.
    if (!base::is_valid_utf8(text))
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        // Bytes below 0x20 other than tab, LF and CR are refused. Multi-byte UTF-8 sequences use
        // only bytes of 0x80 and above, so they never trip this test.
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            return false;
        // These are the UTF-8 encodings of U+FFFE and U+FFFF, which XML excludes. Each position is
        // tested, so they are found wherever they start.
        if (text.substr(i, 3) == "\xEF\xBF\xBE" || text.substr(i, 3) == "\xEF\xBF\xBF")
            return false;
    }
    return true;
}

// Skips text and other non-element nodes. Running off the end gives null, which the named checks
// then report as a failure.
const xmlNode* next_element(const xmlNode* node)
{
    while (node && node->type != XML_ELEMENT_NODE)
        node = node->next;
    return node;
}

bool named(const xmlNode* node, const char* name)
{
    // A null node is never "named", so a missing element fails its fuzz_check instead of being
    // dereferenced.
    return node && xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

std::string text_of(const xmlNode* node)
{
    // xmlNodeGetContent returns an allocated copy with entities already resolved, so escaped
    // characters compare as the original text. The copy is freed once it has been turned into a
    // string.
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// Walks <plist><dict> Label, ProgramArguments, RunAtLoad and compares what it carries.
void check_document(const xmlDoc* document, const std::string& name, const std::vector<std::string>& args)
{
    const xmlNode* plist = xmlDocGetRootElement(document);
    fuzz_check(named(plist, "plist"), "the root element is not plist");
    // This dereferences plist only after the check above; a failed fuzz_check aborts first.
    const xmlNode* dict = next_element(plist->children);
    fuzz_check(named(dict, "dict"), "plist holds no dict");
    const xmlNode* node = next_element(dict->children);
    fuzz_check(named(node, "key") && text_of(node) == "Label", "the first key is not Label");
    node = next_element(node->next);
    fuzz_check(named(node, "string") && text_of(node) == name, "the label does not read back as the name");
    node = next_element(node->next);
    fuzz_check(named(node, "key") && text_of(node) == "ProgramArguments", "the second key is not ProgramArguments");
    node = next_element(node->next);
    fuzz_check(named(node, "array"), "the program arguments are not an array");
    const xmlNode* arg = next_element(node->children);
    // There must be one string element per given argument, in order, each reading back unchanged.
    for (const auto& expected : args) {
        fuzz_check(named(arg, "string") && text_of(arg) == expected, "an argument does not read back as given");
        arg = next_element(arg->next);
    }
    // After the loop, a null arg means the array holds nothing beyond the given arguments.
    fuzz_check(arg == nullptr, "more arguments than given");
    node = next_element(node->next);
    fuzz_check(named(node, "key") && text_of(node) == "RunAtLoad", "the third key is not RunAtLoad");
    node = next_element(node->next);
    // RunAtLoad must be an empty true element and also the dict's last element.
    fuzz_check(named(node, "true") && next_element(node->next) == nullptr, "RunAtLoad is not true");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    // FuzzedDataProvider takes integers from the end of the data, which is why the count comes
    // from the last byte. It is limited to 0 through 4.
    const int count = input.ConsumeIntegralInRange(0, 4);
    const std::string name = input.ConsumeRandomLengthString(256);
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i)
        args.push_back(input.ConsumeRandomLengthString(256));

    auto plist = shell::launch_agent_plist(name, args);
    bool carriable = xml_can_carry(name);
    for (const auto& arg : args)
        carriable = carriable && xml_can_carry(arg);
    // The writer must accept exactly the inputs XML can carry and refuse all others; a mismatch
    // either way ends the run.
    fuzz_check(plist.ok() == carriable, "a name or argument accepted or refused against XML's rules");
    if (!plist.ok())
        return 0;

    const std::string& text = plist.value();
    // NONET keeps libxml2 from fetching anything over the network, and NOERROR and NOWARNING
    // silence its reports. Text that is not well-formed gives a null document.
    xmlDoc* document = xmlReadMemory(text.data(), int(text.size()), "Plovet.plist", "UTF-8",
                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    fuzz_check(document != nullptr, "a property list that is not well-formed XML");
    check_document(document, name, args);
    xmlFreeDoc(document);
    return 0;
}
