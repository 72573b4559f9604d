/// @file
/// The modern face of casement: RAII sessions and windows, forms bound to the
/// program's variables, owning pick lists, named keys, results instead of a global
/// error code, and std::function hooks. A thin layer over the classic calls, which
/// stay what they are; link casement::modern (or pkg-config casement-modern).
///
///     auto session = casement::modern::Session::start().value();
///     auto window = session.open({.top = 3, .left = 10, .height = 8, .width = 40,
///                                 .title = " Hello "}).value();
///     window.print("Hello from casement.");
///     session.read_key();
#pragma once
#include "casement/modern/form.h"
#include "casement/modern/keys.h"
#include "casement/modern/result.h"
#include "casement/modern/session.h"
