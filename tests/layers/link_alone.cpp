// The program of the link checks: it does nothing; what it proves is that a library linked
// whole, with only the libraries below it, leaves no symbol unresolved.
int main() { return 0; }
