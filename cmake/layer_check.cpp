// The entry of a layer check: linked with one layer's objects and those of the layers
// below it, so that every reference the layer makes must be met from below.
int main() { return 0; }
