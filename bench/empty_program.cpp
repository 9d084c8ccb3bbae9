// Does nothing and exits with status 0, which main returns by default.
int main() {}
