// The page's two languages (web/i18n.js) say the same things: every key of one is in the other, a
// text in both or a function of as many arguments in both, and every data-i18n key of the page is
// in each. A key missing from one language shows "undefined" there, or throws.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { messages } from '../../web/i18n.js';

const languages = Object.keys(messages);

// Known to differ, each until the page is mended; the test fails once one agrees, to be taken off.
// topPrize: the game's top prizes come as English text ("first or second prize"), so the Chinese
// ignores them and names the built-in game's first and second prizes, whatever the game.
const knownDifferences = ['topPrize'];

const shape = (value) =>
    typeof value === 'function' ? `a function of ${value.length} arguments` : typeof value;

test('both languages have the same keys, of the same shape', (t) => {
    assert.deepEqual([...languages].sort(), ['en', 'zh-Hant']);
    const [first, second] = languages.map((language) => messages[language]);
    for (const [from, to, name] of [
        [first, second, languages[1]],
        [second, first, languages[0]],
    ]) {
        const missing = Object.keys(from).filter((key) => !(key in to));
        assert.deepEqual(missing, [], `missing in ${name}`);
    }
    for (const key of Object.keys(first)) {
        const message = `${key}: ${shape(first[key])} in ${languages[0]}, ${shape(second[key])} in ${languages[1]}`;
        if (knownDifferences.includes(key)) {
            assert.notEqual(
                shape(second[key]),
                shape(first[key]),
                `${key} agrees now: take it off knownDifferences`,
            );
            t.diagnostic(`known to differ: ${message}`);
        } else {
            assert.equal(shape(second[key]), shape(first[key]), message);
        }
    }
});

test("the page's static text has its words in both languages", () => {
    const page = readFileSync(new URL('../../web/index.html', import.meta.url), 'utf8');
    const keys = [...page.matchAll(/data-i18n="([^"]*)"/g)].map((match) => match[1]);
    assert.ok(keys.length > 0, 'index.html has no data-i18n keys');
    for (const language of languages) {
        const missing = keys.filter((key) => typeof messages[language][key] !== 'string');
        assert.deepEqual(missing, [], `not a text in ${language}`);
    }
});
