// What check_declarations.py reads of a header, with the line it names each declaration on (after the "line").
#pragma once

namespace fixture {

/* A note over
   three lines. */
void AfterABlockComment();  // line 8

#define TWO_LINES(x) \
  (x)
void AfterAContinuedMacro();  // line 12

inline const char* kText = R"(over
two lines)";
void AfterARawString();  // line 16

}  // namespace fixture
