// Owner of the precompiled header every test executable reuses (sorvi_test
// in the top CMakeLists.txt): a program that does nothing.
int main() { return 0; }
