// The test runner: doctest's own report, then one closing line "N passed, N failed" (test cases)
// that scripts and CI logs can grep.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest.h>

#include <cstdio>

namespace {

// A listener that ignores every event except the end of the run. There it keeps the test case
// counts in static members, because main prints them only after context.run() has returned.
struct ClosingLine : doctest::IReporter {
  explicit ClosingLine(doctest::ContextOptions const &) {}

  void test_run_end(doctest::TestRunStats const &stats) override {
    // Cases that passed the filters minus the failed ones. For example, 40 selected with 3 failed
    // prints "37 passed, 3 failed".
    passed = stats.numTestCasesPassingFilters - stats.numTestCasesFailed;
    failed = stats.numTestCasesFailed;
  }
  void report_query(doctest::QueryData const &) override {}
  void test_run_start() override {}
  void test_case_start(doctest::TestCaseData const &) override {}
  void test_case_reenter(doctest::TestCaseData const &) override {}
  void test_case_end(doctest::CurrentTestCaseStats const &) override {}
  void test_case_exception(doctest::TestCaseException const &) override {}
  void subcase_start(doctest::SubcaseSignature const &) override {}
  void subcase_end() override {}
  void log_assert(doctest::AssertData const &) override {}
  void log_message(doctest::MessageData const &) override {}
  void test_case_skipped(doctest::TestCaseData const &) override {}

  static inline unsigned passed = 0;
  static inline unsigned failed = 0;
};

REGISTER_LISTENER("closing-line", 1, ClosingLine);

} // namespace

int main(int argc, char **argv) {
  doctest::Context context(argc, argv);
  int result = context.run();
  // True when doctest was only asked for help, a version or a listing. Then no tests ran and no
  // closing line is printed.
  if (context.shouldExit())
    return result;
  std::printf("%u passed, %u failed\n", ClosingLine::passed, ClosingLine::failed);
  return result;
}
