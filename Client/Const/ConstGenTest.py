#!/usr/bin/env python3
"""The table validator rejects broken tables: each case damages a copy of Data/ in one place.

    ConstGenTest.py [unittest arguments]
    ConstGenTest.py --shard I/N    the I-th of N shares of the cases, so that shares run side by side
"""
import argparse
import contextlib
import io
import os
import shutil
import subprocess
import sys
import tempfile
import traceback
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
GEN = os.path.join(HERE, 'ConstGen.py')
DATA = os.path.join(HERE, 'Data')

sys.path.insert(0, HERE)
import ConstGen  # noqa: E402


def run_process(data_dir):
    return subprocess.run([sys.executable, GEN, '--data', data_dir, '--check'], capture_output=True, text=True)


def run(data_dir):
    """As run_process, in this process: no interpreter to start, and the files a case leaves
    unchanged are not tokenized again."""
    args = ['--data', data_dir, '--check']
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        try:
            code = ConstGen.main(args)
        except SystemExit as e:
            # What the interpreter makes of sys.exit (argparse exits this way).
            if e.code is None or isinstance(e.code, int):
                code = e.code or 0
            else:
                print(e.code, file=sys.stderr)
                code = 1
        except Exception:
            traceback.print_exc()
            code = 1
    return subprocess.CompletedProcess([sys.executable, GEN] + args, code, out.getvalue(), err.getvalue())


class Validator(unittest.TestCase):
    def setUp(self):
        self.temp = tempfile.mkdtemp()
        self.data = os.path.join(self.temp, 'Data')
        shutil.copytree(DATA, self.data)

    def tearDown(self):
        shutil.rmtree(self.temp)

    def edit(self, name, old, new, encoding='utf-8'):
        path = os.path.join(self.data, name)
        with open(path, encoding=encoding) as f:
            text = f.read()
        self.assertIn(old, text, 'the case no longer matches %s' % name)
        with open(path, 'w', encoding=encoding) as f:
            f.write(text.replace(old, new, 1))

    def rejects(self, message):
        result = run(self.data)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(message, result.stderr)

    def test_the_data_as_shipped_passes(self):
        result = run(self.data)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_a_second_run_reads_the_files_afresh(self):
        # Tokens are remembered by file text, and what parsing fills in does not carry over.
        self.assertEqual(run(self.data).returncode, 0)
        self.edit('Hero.txt', '17: 17 7777', '17: 17 7778')
        self.rejects('hero 17 costs 7777')
        self.edit('Hero.txt', '17: 17 7778', '17: 17 7777')
        result = run(self.data)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_world_lists_follow_the_world_field(self):
        self.edit('Mission.txt', '\n144: ? ?0 ...', '\n144: ? ?1 ...')
        self.rejects('world 0 holds 362 maps, not 361')

    def test_a_world_list_must_hold_the_maps_of_its_world(self):
        self.edit('MissionWorld.txt', '1: [143 145..147 149..164]', '1: [143 145..147 149..163 165]')
        self.rejects("world 1's list must be the maps whose world field is 1, in order")

    def test_world_one_starts_with_the_given_maps(self):
        self.edit('Mission.txt', '\n143: ? 1 ...', '\n143: ? ?0 ...')
        self.edit('Mission.txt', '\n144: ? ?0 ...', '\n144: ? ?1 ...')
        self.edit('MissionWorld.txt', '0: [0..142 144 148', '0: [0..143 148')
        self.edit('MissionWorld.txt', '1: [143 145..147', '1: [144..147')
        self.rejects('world 1 starts with maps 143, 145, 146, 147')

    def test_a_successor_flag_needs_a_successor(self):
        self.edit('Mission.txt', '\n5: ? ?0 ...', '\n5: ? ?0 ? ? 0x8000000 ...')
        self.rejects('a map with flag 0x8000000 names its successor')

    def test_a_value_out_of_its_range(self):
        self.edit('Mission.txt', '\n5: ? ?0 ...', '\n5: ? ?6 ...')
        self.rejects('world = 6 is out of range')

    def test_a_given_table_holds_no_placeholders(self):
        self.edit('TxtStyle.txt', '2   0  0     180 180 180', '2   0  0     ?180 180 180')
        self.rejects('s_textStyle is given in full: it holds no placeholders')

    def test_a_row_must_repeat_its_index(self):
        # Through the command line, as the build runs it.
        self.edit('TxtStyle.txt', '12  0  0     15', '11  0  0     15')
        result = run_process(self.data)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn('id is 11 in row 12', result.stderr)
        self.assertTrue(result.stderr.endswith('ConstGen: 1 error(s) in the constant tables\n'), result.stderr)

    def test_row_labels_are_checked(self):
        self.edit('Chapter.txt', '3: 41847', '2: 41847')
        self.rejects('row label 2 but this is row 3')

    def test_a_table_of_the_wrong_size(self):
        self.edit('Key.txt', '110: 110 111 116 187 116 187 116', '110: 110 111 116 187 116 187')
        self.rejects('s_keyDefault has 116 entries, not 117')

    def test_a_default_binding_must_be_a_key_or_an_action(self):
        self.edit('Key.txt', '0: 137 148 208', '0: 137 120 208')
        self.rejects('key 1 is bound to 120, neither a key nor an action')

    def test_a_missing_table(self):
        os.remove(os.path.join(self.data, 'Hero.txt'))
        self.rejects('table s_heroClientData is missing')

    def test_string_files_keep_their_given_runs(self):
        self.edit('Text.txt', '0:  [13230 185424..185450', '0:  [13230 185424..185449 ?')
        self.rejects('language 0 must start with file ids 13230, 185424 to 185450, 191702 to 191705')

    def test_languages_without_texts_have_no_files(self):
        self.edit('Text.txt', '12: [null*99]', '12: [null*98 ?]')
        self.rejects('language 12 has no string files: null only')

    def test_a_string_file_is_used_once(self):
        self.edit('Text.txt', '1:  [13231 185452 ?*97]', '1:  [13231 185452 13230 ?*96]')
        self.rejects('file id 13230 is both language 0 file 0 and language 1 file 2')

    def test_real_file_ids_stay_out_of_the_placeholder_range(self):
        self.edit('Text.txt', '1:  [13231 185452 ?*97]', '1:  [13231 185452 4026531841 ?*96]')
        self.rejects('lies in the placeholder range')

    def test_no_enciphered_string_id_beyond_those_named(self):
        self.edit('Text.txt', '115 371..372 398..407', '115 116 371..372 398..407')
        self.rejects('the first enciphered string ids must be 115, 371 to 372, 398 to 407')

    def test_a_complete_security_set_holds_every_id(self):
        self.edit('Text.txt', '@placeholder\n115', '115')
        self.rejects('the set holds 18 ids, not 72345')

    def test_an_embedded_text_keeps_its_given_wording(self):
        self.edit('TxtEmb.txt', '16: "Downloading..."', '16: "Downloading"')
        self.rejects('embedded text 16 is given: "Downloading..."')

    def test_a_translation_keeps_the_conversions(self):
        self.edit('TxtEmb-de.txt', '"Lade %u.%u MB herunter (%u KB/s)"', '"Lade %u MB herunter (%u KB/s)"',
                  encoding='cp1252')
        self.rejects('embedded text 17 must hold the conversions %u %u %u in this order')

    def test_a_translation_must_fit_its_code_page(self):
        self.edit('TxtEmb-ru.txt', '16: "Загрузка..."', '53: "Да"\n16: "Загрузка..."', encoding='cp1251')
        self.rejects('embedded text 53 is given twice')
        self.edit('TxtEmb-ru.txt', '53: "Да"\n', '', encoding='cp1251')
        path = os.path.join(self.data, 'TxtEmb-ru.txt')
        with open(path, encoding='cp1251') as f:
            text = f.read().replace('@encoding cp1251', '@encoding utf-8')
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text.replace('"Да"', '"Да \u00e9"'))
        self.rejects('embedded text 53 cannot be written in code page 1251')

    def test_font_rows_follow_language_face_and_style(self):
        self.edit('Font.txt', '\n9: 0 1 1 0', '\n9: 0 1 2 0')
        self.rejects('row 9 is language 0, face 1, style 1')

    def test_the_extra_value_belongs_to_language_0_face_3(self):
        self.edit('Font.txt', '\n24: 0 3 0 0 22 22 -1', '\n24: 0 3 0 0 22 22 0')
        self.rejects('extra is -1 in the rows of language 0, face 3 and 0 elsewhere')

    def test_the_known_font_cells_are_kept(self):
        path = os.path.join(self.data, 'Font.txt')
        with open(path, encoding='utf-8') as f:
            shipped = f.read()
        cases = [
            ('\n7: 0 0 7 0 53 52 0', '\n7: 0 0 7 0 53 53 0', 'row 7 has height 53 and size 52'),
            ('\n38: 0 4 6 0 49 50 0', '\n38: 0 4 6 0 50 50 0', 'row 38 has height 49 and size 50'),
            ('\n112: 6 4 0 0 25 25 0', '\n112: 6 4 0 0 ?26 ?26 0', 'row 112 has height 25 and size 25'),
            ('\n199: 8 4 7 0 147 116 0', '\n199: 8 4 7 0 147 97 0', 'row 199 has height 147 and size 116'),
        ]
        for old, new, message in cases:
            with self.subTest(message):
                self.assertIn(old, shipped)
                with open(path, 'w', encoding='utf-8') as f:
                    f.write(shipped.replace(old, new, 1))
                self.rejects(message)

    def test_territories_share_their_agreement_files(self):
        self.edit('Eula.txt', '3: 3 25  ?@shared ?@shared ?@fr', '3: 3 25  ?@shared ?@shared ?@it')
        self.rejects('all territories share the same files')

    def test_agreements_have_version_25(self):
        self.edit('Eula.txt', '0: 0 25', '0: 0 24')
        self.rejects('every agreement has version 25')

    def test_credit_pages_keep_their_counts(self):
        self.edit('Credits.txt', '41: 3 ?', '41: 2 ?')
        self.rejects('page 2 has 41 rows')

    def test_tile_lists_fit_their_grids(self):
        self.edit('WorldMap.txt', '3: [?*32] [?*8] [?*2]', '3: [?*32] [?*8] [?*4]')
        self.rejects('world 3 has 2 satellite tiles (satellite CX x CY), not 4')

    def test_missing_tiles_stay_missing(self):
        self.edit('WorldMap.txt', '1: [null ? ? null', '1: [null ? ? ?')
        self.rejects('chunk tile 3 of world 1 is missing (null)')

    def test_tile_grids_come_from_the_world_data(self):
        self.edit('World.txt', '3: 0  4  8   2 4', '3: 0  4  8   2 2')
        self.rejects('world 3 has 4 parchment tiles (parchment CX x CY), not 8')

    def test_a_labelled_placeholder_file_is_shared(self):
        self.edit('Eula.txt', '0: 0 25  ?@shared ?@shared', '0: 0 25  ?@shared ?@other')
        self.rejects('languages 0, 1, 4 and 6 to 10 share one agreement file')

    def test_key_labels_follow_their_names(self):
        self.edit('Key.txt', '16: ? ?  # action 144', '16: 2000 2002  # action 144')
        self.rejects("a key action's label is its name plus 1")

    def test_numbered_actions_share_one_text(self):
        self.edit('Key.txt', '102: 80955 80956  # action 230', '102: 80957 80958  # action 230')
        self.rejects('actions 229 to 236 share one text')

    def test_attributes_keep_their_professions(self):
        self.edit('Attrib.txt', '17: 1 17 ? ? 1', '17: 2 17 ? ? 1')
        self.rejects('attribute 17 belongs to profession 1')

    def test_attribute_texts_are_their_own(self):
        self.edit('Attrib.txt', '1: 5 1 ? ? 0', '1: 5 1 2078 2080 0')
        self.rejects('attributes 0 to 36 have texts of their own')
        self.edit('Attrib.txt', '1: 5 1 2078 2080 0', '1: 5 1 2200 2201 0')
        self.rejects('the texts of attribute 1 lie between 2078 and 2151')

    def test_the_attribute_order_is_sorted_by_profession(self):
        self.edit('Attrib.txt', '25 22 23 24        # 2', '25 22 23 16        # 2')
        self.rejects('the order lists every attribute once')
        self.edit('Attrib.txt', '16 15 13 14        # 3', '24 15 13 14        # 3')
        self.rejects('the order is sorted by profession')

    def test_heroes_keep_their_given_prices(self):
        self.edit('Hero.txt', '17: 17 7777', '17: 17 7778')
        self.rejects('hero 17 costs 7777')

    def test_titles_keep_their_flags(self):
        self.edit('Title.txt', '15: 0 15 ?', '15: 1 15 ?')
        self.rejects('title 15 has flag 0')

    def test_country_codes_are_the_given_ones(self):
        self.edit('Char.txt', '195: "ZW"', '195: "ZM"')
        self.rejects('the country codes are the 196 given, in order')

    def test_deck_pools_follow_the_skill_table(self):
        self.edit('Skill.txt', '\n1018: 1018 ? ? ? ?0 ? ? ? ? ? 7 ...', '\n1018: 1018 ? ? ? ?0 ? ? ? ? ? 6 ...')
        self.rejects('pool skill 1018 is of profession 6, not 7')
        self.edit('Skill.txt', '\n1018: 1018 ? ? ? ?0 ? ? ? ? ? 6 ...', '\n1018: 1018 ? ? ? ?4 ? ? ? ? ? 7 ...')
        self.rejects('pool skill 1018 must not be elite')
        self.edit('Skill.txt', '\n799: 799 ? ? ? ?4', '\n799: 799 ? ? ? ?0')
        self.rejects('pool skill 799 must be elite')

    def test_deck_pools_keep_their_given_values(self):
        self.edit('SealedDeck.txt', '1018 1027 1028 926 ?3', '1018 1027 1028 926')
        self.rejects('profession 7: the common pool holds 69 skills, not 68')
        self.edit('SealedDeck.txt', '1018 1027 1028 926', '1027 1018 1028 926 ?3')
        self.rejects('profession 7: the common pool starts with 1018, 1027, 1028, 926')
        self.edit('SealedDeck.txt', '0: 7 [814]', '0: 7 [815]')
        self.rejects('profession 7 has the fixed skills 814')
        self.edit('SealedDeck.txt', '] 16 4\n', '] 17 3\n')
        self.rejects('a deck of 20 of profession 3 holds 16 normal and 4 elite skills')

    def test_a_skill_is_dealt_by_one_pool(self):
        self.edit('SealedDeck.txt', '1018 1027 1028 926 ?3', '1018 1027 1028 926 ?814')
        self.rejects('skill 814 is dealt by profession 7 and by profession 7')

    def test_deck_maps_and_energies_are_given(self):
        self.edit('SealedDeck.txt', '796 823..836', '796 823..835 ?836')
        self.rejects('s_sealedDeckMap is given in full: it holds no placeholders')
        self.edit('SealedDeck.txt', '796 823..835 ?836', '796 823..835 837')
        self.rejects('s_sealedDeckMap holds 796, 823 to 836')
        self.edit('Skill.txt', '0..10 15 25', '0..10 16 25')
        self.rejects('the energy costs are 0, 1, 2')
        self.edit('Skill.txt', '0..10 16 25 40 60 90 135 200 -1', '0..10 15 25 40 60 90 135 200')
        self.rejects('s_energyTable has 18 entries, not 19')

    def test_malformed_data(self):
        self.edit('Chapter.txt', '5: 72577  72578  72579', '5: 72577  72578  [72579')
        self.rejects('"[" not closed')

    def test_a_text_id_beyond_the_string_ids(self):
        self.edit('Chapter.txt', '5: 72577  72578  72579', '5: 72577  72578  100299')
        self.rejects('third = 100299 does not fit text')


class Writer(unittest.TestCase):
    """What the generator writes, for the kinds of fields the tables use."""

    def setUp(self):
        sys.path.insert(0, HERE)
        import ConstGen
        self.gen = ConstGen

    def test_tokens_expand(self):
        tokens = self.gen.tokenize('T.txt', '@table s_x\n3..5 7*2 ?@a ? ?4 null 0x10 -2 0.5\n')[0].rows[0].tokens
        values = self.gen.expand(tokens, 'T.txt:2')
        self.assertEqual(values[:5], [3, 4, 5, 7, 7])
        self.assertEqual(values[5].label, 'a')
        self.assertIsNone(values[6].value)
        self.assertEqual(values[7].value, 4)
        self.assertIs(values[8], self.gen.NULL)
        self.assertEqual(values[9:], [16, -2, 0.5])

    def test_archive_paths(self):
        unit = self.gen.Unit('ConstX')
        self.assertEqual(unit.path(13230), 's_constPaths[0]')
        self.assertEqual(unit.path(65281), 's_constPaths[1]')
        self.assertEqual(unit.path(13230), 's_constPaths[0]')
        self.assertEqual(unit.path(None), 'nullptr')
        text = unit.text()
        self.assertIn('{0x34AD, 0x0100, 0, 0},  // 13230', text)
        self.assertIn('{0x0100, 0x0101, 0, 0},  // 65281', text)

    def test_values_of_each_type(self):
        F = self.gen.F
        table = self.gen.Table('s_x', 'ConstX', 'records', rows=1, ctype='X', fields=[
            F('a', 'f32'), F('b', 'i8'), F('c', 'u32'), F('d', 'str16'), F('e', 'u16', 'list')])
        table.sections = [self.gen.tokenize('T.txt', '@table s_x\n0.73 -128 4294967295 "B\\u00e9" [1 65535]\n')[0]]
        errors = self.gen.Errors()
        self.gen.parse_records(table, errors)
        self.assertEqual(errors.list, [])
        unit = self.gen.Unit('ConstX')
        self.gen.emit_records(table, unit)
        text = unit.text()
        self.assertIn('{0.73f, -128, 4294967295u, u"B\\u00E9", 2, s_x_e0},', text)
        self.assertIn('static const uint16_t s_x_e0[2] = {', text)

    def test_values_out_of_their_type(self):
        F = self.gen.F
        for field, token, message in ((F('b', 'i8'), '128', 'b = 128 does not fit i8'),
                                      (F('c', 'u32'), '1.5', 'c must be a whole number'),
                                      (F('a', 'f32'), '1e39', 'a must be a single-precision number')):
            table = self.gen.Table('s_x', 'ConstX', 'records', rows=1, ctype='X', fields=[field])
            table.sections = [self.gen.tokenize('T.txt', '@table s_x\n%s\n' % token)[0]]
            errors = self.gen.Errors()
            self.gen.parse_records(table, errors)
            self.assertEqual(errors.list, ['T.txt:2: ' + message])



class ColourTables(unittest.TestCase):
    setUp = Validator.setUp
    tearDown = Validator.tearDown
    edit = Validator.edit
    rejects = Validator.rejects

    def test_dye_colours_0_and_1_leave_every_material_unchanged(self):
        self.edit('ItemColor.txt', '\n575: 0x80 0x40 0x00 0x40 0x80', '\n575: 0x80 0x41 0x00 0x40 0x80')
        self.rejects('material 41, colour 1 is 80 40 00 40 80')

    def test_a_given_material_colour_is_no_placeholder(self):
        self.edit('ItemColor.txt', '\n13: 0xd2 0x5f 0xfa 0x50 0xd2', '\n13: ...')
        self.rejects('material 0, colour 13 is d2 5f fa 50 d2')

    def test_quantisation_and_dye_map_are_exact(self):
        self.edit('ItemColor.txt', '3: 5 2 0.0 2.214', '3: 5 2 0.0 2.215')
        self.edit('ItemColor.txt', '9 2 3 4 5 6 7 8', '9 2 3 4 5 6 8 7')
        self.rejects('quantisation row 3 is 5 2 0.0 2.214')
        self.rejects('the dye-index map is 9 2 3 4 5 6 7 8')

    def test_guild_and_numbered_colours_are_exact(self):
        self.edit('Color.txt', '2: 1.0 0.73 0.8', '2: 1.0 0.7300001 0.8')
        self.edit('Color.txt', '0xff606060 0xffcccccc 2180', '0xff606060 0xffcccccc 2181')
        self.rejects('guild colour 2 is')
        self.rejects('numbered colour 7 is 0xff606060 0xffcccccc 2180')

    def test_colour_info_counts_follow_race_and_profession(self):
        self.edit('ColorHair.txt', '\n4: 20 11', '\n4: 20 10')
        self.rejects('hair colours of race 0, profession 4: 11, not 10')

    def test_colour_info_lists_follow_each_other(self):
        self.edit('ColorSkin.txt', '\n12: 44 7', '\n12: 45 7')
        self.rejects('the skin list of race 1, profession 1 starts at 44')

    def test_colour_info_covers_the_colour_lists(self):
        self.edit('ColorHair.txt', '\n242: ...', '')
        self.rejects('s_colorHair0 has 242 rows, not 243')

    def test_colour_flags_match_the_lists(self):
        self.edit('ColorSkin.txt', '?1*41 ?0*120', '?1*40 ?0*121')
        self.rejects('s_colorSkinFlags sets 41 flags')

    def test_colour_flags_cover_the_list(self):
        self.edit('ColorSkin.txt', '?1*41 ?0*120', '?1*41 ?0*119')
        self.rejects('s_colorSkinFlags has 160 entries, not 161')


class StoreTables(unittest.TestCase):
    """Each case damages several independent places and runs the validator once."""
    setUp = Validator.setUp
    tearDown = Validator.tearDown
    edit = Validator.edit

    def rejects(self, *messages):
        result = run(self.data)
        self.assertEqual(result.returncode, 1, result.stderr)
        for message in messages:
            self.assertIn(message, result.stderr)

    def test_effect_row_2036_is_the_one_hole(self):
        self.edit('Effect.txt', '\n2036: 2077 0 0', '\n2036: 2036 0 0')
        self.edit('Effect.txt', '\n100: 100 ? 0', '\n100: 2077 ? 0')
        self.edit('Effect.txt', '\n185: 185 ? 0', '\n185: 185 ? 32051')
        self.edit('Effect.txt', '\n209: 209 52380 61623', '\n209: 209 52380 0')
        self.rejects('row 2036 holds index 2077 and no model', 'index is 2077 in row 100',
                     'effect 185 has no restricted-region model', 'effect 209 has restricted-region model 61623')

    def test_the_hole_has_no_model_and_no_skill_plays_it(self):
        self.edit('Effect.txt', '\n2036: 2077 0 0', '\n2036: 2077 ? 0')
        self.edit('Skill.txt', '\n2: 2 ...\n', '\n2: 2 %s 2036 ...\n' % ' '.join(['?'] * 38))
        self.rejects('row 2036 holds index 2077 and no model', 'skill 2 plays effect 2036, the row that holds no effect')

    def test_store_rows_keep_their_given_values(self):
        self.edit('Store.txt', '\n61: 61 1 4 0', '\n61: 61 1 1 0')
        self.edit('Store.txt', '87714 350590', '87714 350591')
        self.edit('Store.txt', '\n32: 32 0 1 2 57696', '\n32: 32 0 1 3 57696')
        self.edit('Store.txt', '\n38: 38 1 1 2 57712', '\n38: 38 1 1 2 57713')
        self.edit('Store.txt', '\n50: 50 1 1 0 78156 3  ? ?  ? 350602 ?', '\n50: 50 1 1 0 78156 3  ? ?  ? ? ?')
        self.rejects('store row 61 has category 1, limit 4, name 87719 and preview kind 0',
                     'store row 58 has description 87714, picture 350590 and preview files 0 350602 0',
                     'store row 32 has locale 2',
                     'store row 38 sells what row 37 sells: the same category, name and preview kind',
                     'the second preview file of every store row is 350602')

    def test_manifests_keep_their_ends_their_order_and_their_counts(self):
        self.edit('Manifest.txt', '8292 ?*4938 386902', '8292 ?*4937 8000 386902')
        self.edit('Manifest.txt', '98034 ?*107 375966', '98034 ?*107 ?')
        self.rejects('s_manifest0 is ascending without repeats', 's_manifest2 runs from 98034 to 375966')
        self.edit('Manifest.txt', '8398 ?*5638 386867', '8398 ?*5637 386867')
        self.rejects('s_manifest1 has 5639 entries, not 5640')

    def test_given_tables_are_exact(self):
        self.edit('Guild.txt', '64351 66688', '64351 66689')
        self.edit('Guild.txt', '6: 91634 170919', '6: 91634 170920')
        self.edit('Music.txt', '22: 0 0x3000074b', '22: 4 0x3000074b')
        self.edit('Observe.txt', '14: 34457', '14: 34458')
        self.edit('Streak.txt', '9: 128 1.5 9192 -120', '9: 128 1.5 9192 -119')
        self.edit('Account.txt', '7: 57877 326477', '7: 57877 326478')
        self.rejects('emblem 9 is file 66688', 'tabard base 6 is 91634 170919', 'music 22 has mode 0 and variant 0x3000074b',
                     's_subtypeName: subtypes 1 to 24', 'streak class 9 is 128 1.5 9192 -120',
                     'promotion 7 is 57877 326477 73491')



class ItemTables(unittest.TestCase):
    """Each case damages several tables at once and runs the validator once."""
    setUp = Validator.setUp
    tearDown = Validator.tearDown
    edit = Validator.edit

    def rejects(self, *messages):
        result = run(self.data)
        self.assertEqual(result.returncode, 1, result.stderr)
        for message in messages:
            self.assertIn(message, result.stderr)

    def test_given_values_are_exact(self):
        self.edit('Item.txt', '2156..2166 53231 53649 92318', '2156..2166 53231 53649 92317')
        self.edit('Item.txt', '\n0: 55112 55763', '\n0: ?55112 55763')
        self.edit('Item.txt', '\n7: ? 3 ?', '\n7: ? 1 ?')
        self.edit('Item.txt', '\n0: ?0 91 ?0', '\n0: ?0 ?91 ?0')
        self.edit('Item.txt', '\n198: 0 0 0', '\n198: ?0 0 0')
        self.edit('Item.txt', '\n5: 33 4 0 100298 0 []', '\n5: 33 4 0 100298 0 [?*4]')
        self.rejects('the dye colours are 2156, 2157', 'the descriptions start with 55112, 55763, 55759, 55761, 55760',
                     'element 7 is of kind 3', 'chapter 1, type 0, profession 1 holds item 91 of item type 19',
                     'chapter 4, type 0, profession 0 holds no item, item type 0',
                     'row 5 holds no book: id 33, kind 4, no pages')

    def test_rows_keep_their_shapes_and_ranges(self):
        self.edit('Item.txt', '\n0: ? ? ?', '\n0: 2003 ? ?')
        self.edit('Item.txt', '\n0: ?*3 [?*4]', '\n0: ?*3 []')
        self.edit('Item.txt', '\n1: ?*3 [?*4]', '\n1: ?*3 [?*20]')
        self.edit('Item.txt', '\n3: ?*3 [?*4]', '\n3: ?*3 [41 ? ? ?]')
        self.edit('ItemPvp.txt', '\n0: ?*8 [?*3]', '\n0: ?*8 [?*4]')
        self.rejects('attribute 0: a text id is 100298 (none) or lies between 2004 and 92318',
                     'formula 0 has 1 to 4 materials, not 0', 'formula 1 has 1 to 4 materials, not 5',
                     'formula 3: material 41 is no element', 'unlock 0 has 3 or 5 modifiers, not 4')

    def test_a_material_is_four_values(self):
        self.edit('Item.txt', '\n0: ?*3 [?*4]', '\n0: ?*3 [?*5]')
        self.rejects('materials holds records of 4 values: 1 values are left over')

    def test_lists_of_records_and_page_ranges_are_written(self):
        sys.path.insert(0, HERE)
        import ConstGen as gen
        table = gen.Table('s_x', 'ConstX', 'records', rows=2, ctype='X', fields=[
            gen.F('items', 'u32', 'list', group=2, ctype='XItem'),
            gen.F('pages', 'u32', 'list', group=2, ctype='XPage', span='range')])
        table.sections = [gen.tokenize('T.txt', '@table s_x\n[1 2 3 4] [5 6]\n[] []\n')[0]]
        errors = gen.Errors()
        gen.parse_records(table, errors)
        self.assertEqual(errors.list, [])
        self.assertEqual(table.rows[0].values['items'], [[1, 2], [3, 4]])
        unit = gen.Unit('ConstX')
        gen.emit_records(table, unit)
        text = unit.text()
        self.assertIn('static const XItem s_x_items0[2] = {\n    {1, 2}, {3, 4},\n};', text)
        self.assertIn('{2, s_x_items0, s_x_pages0, s_x_pages0 + 1},', text)
        self.assertIn('{0, nullptr, nullptr, nullptr},', text)


class LookTables(unittest.TestCase):
    setUp = Validator.setUp
    tearDown = Validator.tearDown
    edit = Validator.edit
    rejects = ItemTables.rejects

    def test_colour_choices_follow_the_colour_lists(self):
        self.edit('Appearance.txt', '\n6: 0 8 7 5 11', '\n6: 0 9 7 5 11')
        self.edit('Appearance.txt', '\n44: 0 7 7 6', '\n44: 0 7 7 7')
        self.rejects('property 1, set 0, sex 0: the choice counts are the lengths of the s_colorHairInfo lists of race 0',
                     'property 7, set 1, sex 0: the choice counts are the lengths of the s_colorSkinInfo lists of race 1')

    def test_join_tables(self):
        # A choice reuses an earlier index or takes the next; the sets hold the choices that
        # s_charAppearance counts; the given joins and totals are exact.
        self.edit('Appearance.txt', '\n2: 7 [7..8 4 0 2..3 9..10]', '\n2: 7 [7..8 4 0 2..3 10 9]')
        self.edit('Appearance.txt', '\n1: 8 [8..12 0 13] [14..21] 22', '\n1: 8 [8..12 0] [13..20] 21')
        self.edit('Appearance.txt', '\n1: 8 [5 2 0 6 3 1 4 7]', '\n1: 8 [2 5 0 6 3 1 4 7]')
        self.edit('Appearance.txt', '[14..29] 30  # profession 5', '[14..29] 31  # profession 5')
        self.rejects('property 1, profession 2: set 1, choice 6 joins to 10, which is neither an earlier stored index '
                     'nor the next (9)', 'property 7, profession 1: the sets hold 8, 7, 8 choices, as s_charAppearance has it',
                     'property 1, profession 1: the join table is 8 [5, 2, 0, 6, 3, 1, 4, 7] [8 to 23] 24',
                     'property 1, profession 5: the total is 30')

    def test_costumes_and_composites(self):
        self.edit('Costume.txt', '\n0: 2544 2547 2546 2545', '\n0: 2544 2547 2546 ?')
        self.edit('Costume.txt', '\n210: 0 0 0 0', '\n210: ?*4')
        self.edit('Costume.txt', '44 44 41 44', '44 44 44 44')
        self.edit('Composite.txt', '[384 448 512 512]', '[384 448 512 513]')
        self.edit('Composite.txt', '\n2: 256 128', '\n2: 256 64')
        self.edit('Composite.txt', '\n12: 0 1 ?1 1 3 ?3 ?3 ?3 3', '\n12: 0 1 ?1 2 3 ?3 ?3 ?3 3')
        self.edit('Composite.txt', '\n18: 0 1 ?1 1 3 ?3 ?3 ?3 3', '\n18: 0 1 ?1 1 3 ?3 ?3 ?3 1')
        self.rejects('body set 1, profession 1 has 2544, 2547, 2546, 2545', 'body set 22 is empty',
                     's_costumeHatAura: every set has aura 44, set 12 aura 41, set 49 aura 43, set 50 aura 42',
                     'profession 1, sex 0, blit 1: rectangle [384, 448, 512, 513] does not lie in the 512 x 512 texture',
                     'the blit dimensions are 512 x 256, 512 x 512, 256 x 128',
                     'profession 0, sex 0, blit 2 covers component 7 only, with {0, 0, 256, 64}',
                     'profession 1, sex 0, blit 0: component 3 has [[256, 128, 512, 256], [384, 0, 512, 128]]',
                     'profession 1, sex 1, blit 0: the component ranges run in order from 0 to the 3 rectangles')


def all_cases():
    """Every case of this file, by name."""
    cases = []

    def add(suite):
        for test in suite:
            if isinstance(test, unittest.TestSuite):
                add(test)
            else:
                cases.append(test)

    add(unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__]))
    return sorted(cases, key=lambda test: test.id())


def shard_cases(cases, index, count):
    """Case k of the sorted cases belongs to share k % count + 1."""
    return [test for k, test in enumerate(cases) if k % count == index - 1]


def main(argv):
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument('--shard')
    args, rest = parser.parse_known_args(argv)
    if args.shard is None:
        unittest.main(argv=[sys.argv[0]] + rest)
    try:
        index, count = (int(n) for n in args.shard.split('/'))
    except ValueError:
        parser.error('--shard takes I/N')
    if not 1 <= index <= count:
        parser.error('--shard %s: I runs from 1 to N' % args.shard)
    cases = all_cases()
    names = [test.id() for test in cases]
    shares = [[test.id() for test in shard_cases(cases, k, count)] for k in range(1, count + 1)]
    if len(set(names)) != len(names) or sorted(sum(shares, [])) != names:
        print('ConstGenTest: the shares do not hold every case exactly once', file=sys.stderr)
        return 1
    result = unittest.TextTestRunner(verbosity=2).run(unittest.TestSuite(shard_cases(cases, index, count)))
    return 0 if result.wasSuccessful() else 1


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
