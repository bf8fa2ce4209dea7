// Checks GitHub Actions workflow files as GitHub reads them: the keys each
// place takes, the values they take, and every ${{ }} expression with the
// contexts allowed where it stands (vars, secrets, steps and the rest).
//
//   node check-workflows.mjs FILE...
//
// Prints each fault as "file (Line: n, Col: m): message" and exits 1 if any.
import { readFileSync } from "node:fs";
import { register } from "node:module";

register("./json-import-hook.mjs", import.meta.url);
const { parseWorkflow, convertWorkflowTemplate, NoOperationTraceWriter } =
  await import("@actions/workflow-parser");

let faults = 0;
for (const name of process.argv.slice(2)) {
  const result = parseWorkflow({ name, content: readFileSync(name, "utf8") },
    new NoOperationTraceWriter());
  // The conversion checks what the schema alone cannot: jobs' needs,
  // matrices, reusable workflows' inputs.
  if (result.value !== undefined) {
    await convertWorkflowTemplate(result.context, result.value);
  }
  for (const error of result.context.errors.getErrors()) {
    console.log(error.toString());
    faults++;
  }
}
process.exit(faults ? 1 : 0);
