// Generates the screen font table from unifont_jp.hex (placeholder: no glyphs).
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  FILE* out = std::fopen(argv[2], "w");
  if (!out) return 1;
  std::fprintf(out,
               "#include \"platform/screen_font.h\"\n"
               "const uint8_t* SingleByteGlyph(uint8_t) { return nullptr; }\n"
               "const uint8_t* DoubleByteGlyph(uint16_t) { return nullptr; }\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
