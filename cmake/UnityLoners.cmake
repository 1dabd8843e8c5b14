# Library sources that compile on their own rather than in a unit of ten:
# each keeps a file-local name (a helper, a constant, an enumerator) that
# another source of its library also defines. Rename the name to take a
# source off the list; a source whose unit fails with "redefinition of" goes
# on it.
set(TOVIK_UNITY_LONERS)

# Test sources that compile on their own for the same reason: a fixture,
# scene, helper or constant under a name that another source of its test
# binary also uses. None does today; a test whose unit fails with
# "redefinition of" or "ambiguous" goes here until its name is its own.
set(TOVIK_TEST_UNITY_LONERS
)
