// Validates JSON files against a JSON Schema (draft-04, as the SARIF 2.1.0
// schema is written, or draft-07): node validate.js NODE_MODULES SCHEMA FILE...
// Exit 0 when all are valid, 1 with the errors otherwise.
const path = require("path");
const fs = require("fs");
const [given, schemaPath, ...files] = process.argv.slice(2);
const modules = path.resolve(given);
const Ajv = require(path.join(modules, "ajv"));
const ajv = new Ajv({ schemaId: "auto", allErrors: true, unknownFormats: "ignore" });
ajv.addMetaSchema(require(path.join(modules, "ajv/lib/refs/json-schema-draft-04.json")));
const validate = ajv.compile(JSON.parse(fs.readFileSync(schemaPath, "utf8")));
let failed = false;
for (const file of files) {
  if (!validate(JSON.parse(fs.readFileSync(file, "utf8")))) {
    failed = true;
    console.log(file + ": " + ajv.errorsText(validate.errors, { separator: "\n  " }));
  }
}
process.exit(failed ? 1 : 0);
