// Main of every unit test program.
#include <gtest/gtest.h>

#include "test_process.h"

int main(int argc, char** argv)
{
    Korvel::Testing::PrepareTestProcess();
    ::testing::InitGoogleTest(&argc, argv);
    return Korvel::Testing::FinishTestProcess(RUN_ALL_TESTS());
}
