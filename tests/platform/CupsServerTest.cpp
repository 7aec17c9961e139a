// The private print server the printer tests run against: it starts and
// takes a raw job byte for byte.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/CupsServer.h"

namespace {

using testing_support::CupsServer;

// Sends `bytes` as one raw job through libcups; the job id, or 0.
int SendRaw(const CupsServer& server, const std::string& queue, const std::string& bytes) {
  http_t* http = httpConnect2(server.server().c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                              5000, nullptr);
  if (!http) return 0;
  int job = cupsCreateJob(http, queue.c_str(), "test", 0, nullptr);
  if (job > 0 &&
      (cupsStartDocument(http, queue.c_str(), job, "test", CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE ||
       cupsWriteRequestData(http, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE ||
       cupsFinishDocument(http, queue.c_str()) != IPP_STATUS_OK))
    job = 0;
  httpClose(http);
  return job;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CupsServerTest, CaptureQueueTakesRawBytesExactly) {
  CupsServer server;
  ASSERT_TRUE(server.Running()) << server.failure();
  const std::string path = server.AddCaptureQueue("capture1");
  ASSERT_FALSE(path.empty()) << server.Log();
  const std::string bytes(
      "\x1b@\x00\xff\r\n\x0c"
      "end",
      10);
  ASSERT_GT(SendRaw(server, "capture1", bytes), 0) << server.Log();
  // The backend ends the job; until then the job is unfinished.
  for (int i = 0; i < 1000 && !server.UnfinishedJobs("capture1").empty(); ++i) usleep(20'000);
  EXPECT_TRUE(server.UnfinishedJobs("capture1").empty()) << server.Log();
  EXPECT_EQ(ReadWhole(path), bytes);
}

}  // namespace
