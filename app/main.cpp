// upcase: copies a file, turning a-z into A-Z, in a full-screen dialog.
int main() { return 0; }
