// The translation unit that builds the tests' precompiled header (mg_test_pch in
// cmake/Build.cmake); it holds no code of its own.
