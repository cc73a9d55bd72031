// Program entry of vantaro-zelvo.
int main() { return 0; }
