// The parser imports its schemas as JSON modules without saying so, as a
// bundler allows; Node loads a JSON module only when the import names its
// type. Node 20.10 and later call it an import attribute, Node 18 an
// import assertion.
export async function load(url, context, nextLoad) {
  if (!url.endsWith(".json")) {
    return nextLoad(url, context);
  }
  const json = { type: "json" };
  return nextLoad(url, "importAttributes" in context
    ? { ...context, importAttributes: json }
    : { ...context, importAssertions: json });
}
