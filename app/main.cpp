int main() { return 0; }  // the window lands next
