// A program without a version resource, for the fallback of the version
// routines.

int main() {
    return 0;
}
