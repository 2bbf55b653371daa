// The program entry of the Velmor Online client.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: velmor [--headless] [--install DIR] [--cd DIR] [--logdir DIR]\n");
            return 0;
        }
    }
    return 0;
}
