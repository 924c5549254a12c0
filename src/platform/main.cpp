#include "platform/app.hpp"

int main(int argc, char** argv) { return lark::platform::run(argc, argv); }
