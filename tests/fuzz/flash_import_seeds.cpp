// Seeds of both import targets: the test fixtures behind the choice bytes
// (UTF-8, Chinese-English, blocks of 256 as a file is read, policy
// Merge/Create Blank/Prefer File, answer 0), written as DIR/text-* and
// DIR/xml-*, the first of each kind again in blocks of 1 and 7; and shapes a
// hostile file takes, in blocks of 7 so that they span many: tokens longer
// than many blocks (attribute, comment, text, a long line), many category
// paths (in elements, in one card's assignments, in text lines, wildcard
// names among them), NUL bytes. Each target reads both kinds: a text seed is
// a malformed XML file and the other way round. The drivers cancel an input
// after a few progress reports (kReportBudget): a shape of many paths puts
// them into few reports.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_support.h"

namespace {

// The choice bytes with blocks of `block` bytes.
std::string Choices(int block) { return {2, 1, static_cast<char>(block - 1), 1 | (1 << 4), 0}; }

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
  // A name, a processing instruction and a CDATA section as long, and a
  // card whose headword runs on.
  out.push_back("<?xml version=\"1.0\"?><sorviflash formatversion=\"2\"><?" + std::string(1800, 'p') +
                "?><categories><category name=\"" + std::string(2400, 'k') + "\"/></categories><cards><card><entry>"
                "<headword><![CDATA[" + std::string(2000, 'h') + "]]></headword><pron>" + std::string(900, '1') +
                "</pron></entry></card></cards></sorviflash>");
  // Many three-level category paths, wildcard names among them: as
  // elements, and cards filed under some.
  auto path = [](int i) {
    const std::string n = std::to_string(i);
    return (i % 7 ? "T" : "T_") + std::to_string(i % 9) + "/P" + n + "/L" + n;
  };
  std::string xml = "<sorviflash><categories>";
  for (int i = 0; i < 60; ++i) xml += "<category name=\"" + path(i) + "\"/>";
  xml += "</categories><cards>";
  for (int i = 0; i < 20; ++i)
    xml += "<card><entry><headword>w" + std::to_string(i) + "</headword></entry><catassign category=\"" + path(i) +
           "\"/></card>";
  xml += "</cards></sorviflash>";
  out.push_back(xml);
  // The same paths as the assignments of two cards: many categories in
  // two progress reports, the second card filed under many found again.
  std::string assigns = "<sorviflash><cards>";
  for (int card = 0; card < 2; ++card) {
    assigns += "<card language=\"english\"><entry><headword>c" + std::to_string(card) + "</headword></entry>";
    for (int i = 0; i < 60; ++i) assigns += "<catassign category=\"" + path(i * (card + 1)) + "\"/>";
    assigns += "</card>";
  }
  assigns += "</cards></sorviflash>";
  out.push_back(assigns);
  // Text: category lines and cards under them.
  std::string text;
  for (int i = 0; i < 60; ++i) text += "// " + path(i) + "\nw" + std::to_string(i) + "\t\td" + std::to_string(i) + "\n";
  out.push_back(text);
  // A text line longer than the line buffer an import starts with, then a
  // card.
  out.push_back(std::string(2100, 'l') + "\tli3\tlong\nshort\tduan3\tshort\n");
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
  auto write = [&](const std::string& name, int block, const std::string& body) {
    const std::string seed = Choices(block) + body;
    ok = fuzz::WriteSeed(argv[1], name, seed.data(), seed.size()) && ok;
  };
  int n = 0;
  for (const char* t : kTexts) write("text-" + std::to_string(n++), 256, t);
  n = 0;
  for (const char* t : kXml) write("xml-" + std::to_string(n++), 256, t);
  for (int block : {1, 7}) {
    write("text-0-" + std::to_string(block), block, kTexts[0]);
    write("xml-0-" + std::to_string(block), block, kXml[0]);
  }
  n = 0;
  for (const std::string& shape : Shapes()) write("shape-" + std::to_string(n++), 7, shape);
  return ok ? 0 : 1;
}
