// One row of a hostile table: a request sent from its own loopback address, the answer it
// must get, and the checks that follow every row (no canary byte, the server sound).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "hostile_support.h"

namespace hostile {

enum class Expect {
  kIndexPage,      // the main page's file answer
  kNotFound,       // the special page "FileNotFound.htm"
  kSiteMissing,    // the special page "WebSiteNotExists.htm"
  kBadEscape,      // the error page of "Invalid hex digit in URL"
  kErrorPage,      // some error page
  kExtensionPage,  // a page of the demonstration extension
  kExceptionPage,  // the exception page of the demonstration extension
  kPhpAnswer,      // the answer of index.php
  kNothing,        // no byte; the connection closes
  kAnything,       // any answer or none (a reset too), as long as the connection ends
};

struct Row {
  std::string label;
  std::string request;
  Expect expect;
};

// The text the canary extension answers with.
inline const std::string kCanaryExtensionText = "HOSTILE-CANARY-EXTENSION-RAN";

// The error page the server sends for a failed request with this error text.
std::string ErrorPage(const std::string& errorText);

// Checks the answer against the expectation and that it holds nothing of the canary.
void CheckAnswer(const HostileSite& site, const Row& row, const zeviq_test::RawReply& reply);

// Sends the row from its own address, checks its answer, then checks that the server is
// sound; returns the address the row came from.
std::string RunRow(HostileSite& site, const Row& row);

}  // namespace hostile
