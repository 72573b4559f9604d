// modern_fields: the fields example in the modern style, on the terminal.
#include "modern_fields.h"

int main() { return modern_examples::fields_example(); }
