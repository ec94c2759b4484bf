int quillmarkMain();

int main() { return quillmarkMain(); }
