// Seeds of both import targets: the test fixtures behind the four choice
// bytes (UTF-8, Chinese-English, blocks of 7, policy Merge/Create
// Blank/Prefer File, answer 0), written as DIR/text-* and DIR/xml-*, and
// shapes a hostile file takes: tokens that span many blocks, many
// category paths, NUL bytes. Each target reads both kinds: a text seed is
// a malformed XML file and the other way round.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"

namespace {

const char kChoices[] = {2, 1, 6, 1 | (1 << 4), 0};

const char* const kTexts[] = {
    "\xE4\xB8\xAD\xE5\x9B\xBD[\xE4\xB8\xAD\xE5\x9C\x8B]\tzhong1 guo2\tChina\r\n",
    "// Books/Lesson 1\n\xE5\xA5\xBD\thao3\tgood\n\xE5\xA5\xBD\thao3\tgood\n//\nx\tx1\n",
    "\xEF\xBB\xBF\xE4\xBD\xA0\xE5\xA5\xBD\tn\xC7\x90h\xC7\x8Eo\thello\n//One/Two/Three/Four\nd\t\tdeep\n",
};
const char* const kXml[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sorviflash formatversion=\"2\"><categories><category "
    "name=\"Books/Lesson 1\"/></categories><cards><card language=\"chinese\" created=\"5\"><entry><headword "
    "charset=\"sc\">\xE5\xA5\xBD</headword><headword charset=\"tc\">\xE5\xA5\xBD</headword><pron "
    "tones=\"numbers\">hao3</pron><defn>good</defn></entry><dictref dictcreator=\"5\" dictid=\"ABCD\" "
    "entryid=\"17\"/><scoreinfo scorefile=\"Mine\" score=\"250\" history=\"112Q\" priority=\"high\" "
    "forcepool=\"exclude\"/><scoreinfo score=\"120\"/><catassign category=\"Books/Lesson "
    "1\"/></card></cards></sorviflash>",
    "<sorviflash><cards><card language=\"english\"><entry><headword>tea</headword><defn>drink</defn></entry>"
    "</card><card><entry><pron tones=\"marks\">ch\xC3\xA1</pron></entry></card></cards></sorviflash>",
};

// Generated shapes, each within the targets' largest input.
std::vector<std::string> Shapes() {
  std::vector<std::string> out;
  // Tokens longer than many blocks: an attribute, a comment, a text.
  out.push_back("<sorviflash><cards><!-- " + std::string(2000, 'c') +
                " --><card language=\"chinese\"><entry><headword>\xE4\xB8\x80</headword><defn>" +
                std::string(1500, 'd') + "</defn></entry><catassign category=\"" + std::string(3000, 'n') +
                "/x/y\"/><scoreinfo score=\"200\" history=\"" + std::string(500, '5') +
                "\"/></card></cards></sorviflash>");
  // Many three-level category paths, wildcard names among them, and cards
  // filed under some.
  std::string xml = "<sorviflash><categories>";
  std::string text;
  for (int i = 0; i < 60; ++i) {
    const std::string n = std::to_string(i);
    const std::string path = (i % 7 ? "T" : "T_") + std::to_string(i % 9) + "/P" + n + "/L" + n;
    xml += "<category name=\"" + path + "\"/>";
    text += "// " + path + "\nw" + n + "\t\td" + n + "\n";
  }
  xml += "</categories><cards>";
  for (int i = 0; i < 20; ++i)
    xml += "<card><entry><headword>w" + std::to_string(i) + "</headword></entry><catassign category=\"T" +
           std::to_string(i % 9) + "/P" + std::to_string(i) + "/L" + std::to_string(i) + "\"/></card>";
  xml += "</cards></sorviflash>";
  out.push_back(xml);
  out.push_back(text);
  // NULs between lines, inside a line and inside a character.
  const char nuls[] = "one\tyi1\tfirst\n\0two\ter4\tsec\0ond\nthr\xE4\xB8\0ee\tsan1\n\0";
  out.push_back(std::string(nuls, sizeof nuls));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  bool ok = true;
  int n = 0;
  for (const char* t : kTexts) {
    const std::string seed = std::string(kChoices, sizeof(kChoices)) + t;
    ok = fuzz::WriteSeed(argv[1], "text-" + std::to_string(n++), seed.data(), seed.size()) && ok;
  }
  n = 0;
  for (const char* t : kXml) {
    const std::string seed = std::string(kChoices, sizeof(kChoices)) + t;
    ok = fuzz::WriteSeed(argv[1], "xml-" + std::to_string(n++), seed.data(), seed.size()) && ok;
  }
  n = 0;
  for (const std::string& shape : Shapes()) {
    const std::string seed = std::string(kChoices, sizeof(kChoices)) + shape;
    ok = fuzz::WriteSeed(argv[1], "shape-" + std::to_string(n++), seed.data(), seed.size()) && ok;
  }
  return ok ? 0 : 1;
}
