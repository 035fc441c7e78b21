// The OpenSubsonic API description (the copy in web/e2e/opensubsonic) as
// validators of the JSON answers, and the XML
// answers read into the JSON answers' shape for comparing the two.
const path = require('path');
const { dereference } = require('@apidevtools/json-schema-ref-parser');
const Ajv = require('ajv').default;
const addFormats = require('ajv-formats').default;
const { XMLParser } = require('fast-xml-parser');

const specFolder = process.env.TUNORA_OPENSUBSONIC_DIR || path.resolve(__dirname, '..', '..', 'opensubsonic');

let loaded;
async function spec() {
  if (!loaded) {
    loaded = dereference(path.join(specFolder, 'openapi', 'openapi.json')).then((api) => ({
      api,
      ajv: addFormats(new Ajv({ strict: false, allErrors: true })),
      validators: new Map(),
    }));
  }
  return loaded;
}

// The schema errors of a JSON answer of endpoint ("getAlbum"), [] when it fits.
async function schemaErrors(endpoint, body) {
  const { api, ajv, validators } = await spec();
  if (!validators.has(endpoint)) {
    const operation = api.paths[`/rest/${endpoint}`];
    if (!operation) throw new Error(`the description has no endpoint ${endpoint}`);
    validators.set(endpoint, ajv.compile(operation.get.responses['200'].content['application/json'].schema));
  }
  const validate = validators.get(endpoint);
  return validate(body) ? [] : validate.errors.map((e) => `${e.instancePath} ${e.message}`);
}

const parser = new XMLParser({
  ignoreAttributes: false,
  attributeNamePrefix: '@',
  parseAttributeValue: false,
  parseTagValue: false,
  trimValues: false,
  textNodeName: '#text',
});

function parseXml(text) {
  return parser.parse(text);
}

const asList = (value) => (value === undefined ? [] : Array.isArray(value) ? value : [value]);

// Where the XML element `xml` says something else than the JSON object
// `json`: every member of one is in the other, as the answers' rules map
// them (scalars as attributes, objects as elements, arrays as repeated
// elements, "value" as the text). [] when they agree.
function xmlDifferences(json, xml, where = 'subsonic-response') {
  const differences = [];
  const element = typeof xml === 'object' && xml !== null ? xml : { '#text': xml };
  for (const [name, value] of Object.entries(json)) {
    const at = `${where}.${name}`;
    if (name === 'value' && typeof value !== 'object') {
      if (String(element['#text'] ?? '') !== String(value)) differences.push(`${at}: text ${element['#text']}`);
    } else if (Array.isArray(value)) {
      const items = asList(element[name]);
      if (items.length !== value.length) differences.push(`${at}: ${items.length} elements for ${value.length}`);
      value.forEach((item, i) => {
        if (typeof item === 'object') differences.push(...xmlDifferences(item, items[i], `${at}[${i}]`));
        else if (String(typeof items[i] === 'object' ? items[i]['#text'] : items[i]) !== String(item))
          differences.push(`${at}[${i}]: ${items[i]}`);
      });
    } else if (typeof value === 'object' && value !== null) {
      if (element[name] === undefined) differences.push(`${at}: no element`);
      else differences.push(...xmlDifferences(value, element[name], at));
    } else if (element[`@${name}`] !== String(value)) {
      differences.push(`${at}: attribute ${element[`@${name}`]} for ${value}`);
    }
  }
  for (const key of Object.keys(element)) {
    const name = key.replace(/^@/, '');
    if (key !== '#text' && key !== '@xmlns' && !(name in json)) differences.push(`${where}.${name}: only in XML`);
  }
  return differences;
}

module.exports = { schemaErrors, parseXml, xmlDifferences };
