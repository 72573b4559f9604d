// Pick lists as data: building, searching, unlinking and printing.
#include <cstdlib>
#include <string>
#include <vector>

#include "fixture.h"

namespace casement::testing {
namespace {

// Builds lists of linked pick items, then searches, unlinks and prints them. The tests compare a
// list through walk, which turns it into a vector of texts and checks the back links and the magic
// on the way. Where a result code matters, last_error is often set to some other value first, so
// that a stale code cannot pass for the expected one. The allocation count shows what a call took
// or left allocated.
class PickListTest : public LayerTest {
 protected:
  // The texts along next from head, and checks that prev mirrors next on the way.
  std::vector<std::string> walk(PickItem* head) {
    std::vector<std::string> texts;
    // Starts as null, so walk must be given the real head: an item from the middle of a list fails
    // the first prev check.
    PickItem* before = nullptr;
    for (PickItem* item = head; item != nullptr; item = item->next) {
      EXPECT_EQ(item->prev, before) << item->text;
      EXPECT_EQ(item->magic, PICK_MAGIC);
      texts.emplace_back(item->text);
      before = item;
    }
    return texts;
  }
};

using Texts = std::vector<std::string>;

TEST_F(PickListTest, PickaddAppendsAndStartsLists) {
  PickItem* head = pickadd(nullptr, "Colours", "c");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->prev, nullptr);
  EXPECT_EQ(head->next, nullptr);
  PickItem* red = pickadd(head, "Red", "r");
  pickadd(head, "Green", "g");
  // Given any item of the list, the new one still goes after the last.
  PickItem* blue = pickadd(red, "Blue", "b");
  EXPECT_EQ(walk(head), (Texts{"Colours", "Red", "Green", "Blue"}));
  EXPECT_STREQ(blue->value, "b");
  // Four items and a count of four: an item takes one allocation, with none extra for its text or
  // value.
  EXPECT_EQ(core_state.alloc_count, 4);
}

TEST_F(PickListTest, BuildersMakeWholeListsAndClearTheErrorCode) {
  core_state.last_error = ERR_BAD_FORM;
  const char* strings[] = {"Colours", "Red", "Green", "Blue", nullptr};
  PickItem* head = picklist(strings);
  EXPECT_EQ(walk(head), (Texts{"Colours", "Red", "Green", "Blue"}));
  // Compares the pointers, not the characters: an item built from a single string uses that string
  // as its value too.
  for (PickItem* item = head; item != nullptr; item = item->next) EXPECT_EQ(item->value, item->text);
  EXPECT_EQ(core_state.last_error, ERR_PICK_COMPLETE);

  core_state.last_error = ERR_BAD_FORM;
  // A null in a text position ends the pairs, so "ignored" is not read.
  const char* pairs[] = {"Size", "", "Small", "S", "Large", "L", nullptr, "ignored"};
  PickItem* sizes = picklistpairs(pairs);
  EXPECT_EQ(walk(sizes), (Texts{"Size", "Small", "Large"}));
  EXPECT_STREQ(sizes->next->value, "S");
  EXPECT_STREQ(sizes->next->next->value, "L");
  EXPECT_EQ(core_state.last_error, ERR_PICK_COMPLETE);

  // An empty array gives null with ERR_PICK_COMPLETE, so a null result alone does not mean
  // failure; last_error has to be read as well.
  const char* none[] = {nullptr};
  EXPECT_EQ(picklist(none), nullptr);
  EXPECT_EQ(core_state.last_error, ERR_PICK_COMPLETE);
}

TEST_F(PickListTest, BuildersOutOfMemoryGiveThePartBuiltSoFar) {
  const char* strings[] = {"Colours", "Red", "Green", "Blue", nullptr};
  const char* pairs[] = {"Size", "", "Small", "S", "Large", "L", nullptr};
  // Two allocations are allowed: "Colours" and "Red" get theirs and "Green" fails. The caller
  // still receives a usable list, and last_error tells that it is short.
  core_state.alloc_budget = 2;
  EXPECT_EQ(walk(picklist(strings)), (Texts{"Colours", "Red"}));
  EXPECT_EQ(core_state.last_error, ERR_NO_MEMORY);
  core_state.alloc_budget = 0;
  EXPECT_EQ(picklistpairs(pairs), nullptr);
  EXPECT_EQ(core_state.last_error, ERR_NO_MEMORY);
  EXPECT_EQ(pickalloc(), nullptr);
  core_state.alloc_budget = -1;
  EXPECT_EQ(core_state.alloc_count, 2);
}

TEST_F(PickListTest, PickfindMatchesHeadIncludedAndTreatsEmptyAsAnything) {
  // "x" is the value of both "Head" and "Two", so the item returned shows where a search began and
  // whether the text was compared too.
  const char* pairs[] = {"Head", "x", "One", "1", "Two", "x", "Three", "3", nullptr};
  PickItem* head = picklistpairs(pairs);
  EXPECT_EQ(pickfind(head, nullptr, "x"), head);
  EXPECT_EQ(pickfind(head, "", "x"), head);
  EXPECT_EQ(pickfind(head, "Two", "x"), head->next->next);
  EXPECT_EQ(pickfind(head, "Three", nullptr), head->next->next->next);
  EXPECT_EQ(pickfind(head->next, nullptr, "x"), head->next->next) << "the search starts at the given item";
  EXPECT_EQ(pickfind(head, nullptr, nullptr), head);

  core_state.last_error = 0;
  // Text and value must match in the same item: "Two" exists, but its value is "x".
  EXPECT_EQ(pickfind(head, "Two", "2"), nullptr);
  EXPECT_EQ(core_state.last_error, ERR_NO_MATCH);
  // A zeroed item lacks the magic and is refused, although two null patterns would match any item.
  PickItem bad{};
  EXPECT_EQ(pickfind(&bad, nullptr, nullptr), nullptr);
  EXPECT_EQ(core_state.last_error, ERR_BAD_PICKLIST);
  EXPECT_EQ(pickfind(nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(core_state.last_error, ERR_BAD_PICKLIST);
}

TEST_F(PickListTest, PickremoveUnlinksAndReportsTheNewHead) {
  const char* strings[] = {"Head", "A", "B", "C", nullptr};
  PickItem* head = picklist(strings);
  PickItem* a = head->next;
  PickItem* b = a->next;
  PickItem* c = b->next;

  EXPECT_EQ(pickremove(head, b), head);
  EXPECT_EQ(walk(head), (Texts{"Head", "A", "C"}));
  EXPECT_EQ(b->prev, a) << "the removed item keeps its links";
  EXPECT_EQ(b->next, c);
  EXPECT_EQ(b->magic, PICK_MAGIC);

  EXPECT_EQ(pickremove(head, c), head);  // the last item
  EXPECT_EQ(walk(head), (Texts{"Head", "A"}));

  // Removing the head hands on its successor as the head.
  EXPECT_EQ(pickremove(head, head), a);
  // Walking from a also proves that its prev was reset to null.
  EXPECT_EQ(walk(a), (Texts{"A"}));
  EXPECT_EQ(core_state.alloc_count, 4) << "nothing is freed";
}

TEST_F(PickListTest, PickremoveToHeadOnlyAndToEmpty) {
  PickItem* head = pickadd(nullptr, "Head", "");
  PickItem* only = pickadd(head, "Only", "o");
  core_state.last_error = 0;
  EXPECT_EQ(pickremove(head, only), head);
  EXPECT_EQ(head->next, nullptr);
  EXPECT_EQ(core_state.last_error, 0) << "a head-only list is not empty";

  // Null here comes with ERR_PICK_EMPTY, which tells an emptied list from a refused call.
  EXPECT_EQ(pickremove(head, head), nullptr);
  EXPECT_EQ(core_state.last_error, ERR_PICK_EMPTY);
}

TEST_F(PickListTest, PickremoveRefusesBadHeadsItemsAndStrangers) {
  const char* strings[] = {"Head", "A", nullptr};
  PickItem* head = picklist(strings);
  const char* others[] = {"Other", "Z", nullptr};
  PickItem* other = picklist(others);
  PickItem bad{};

  EXPECT_EQ(pickremove(&bad, head->next), nullptr);
  EXPECT_EQ(core_state.last_error, ERR_BAD_PICKLIST);
  EXPECT_EQ(pickremove(head, &bad), nullptr);
  EXPECT_EQ(core_state.last_error, ERR_BAD_PICKITEM);
  EXPECT_EQ(pickremove(head, nullptr), nullptr);
  EXPECT_EQ(core_state.last_error, ERR_BAD_PICKITEM);
  // An item of another list is not in this one: both lists stay whole.
  EXPECT_EQ(pickremove(head, other), nullptr);
  EXPECT_EQ(core_state.last_error, ERR_NO_MATCH);
  EXPECT_EQ(walk(head), (Texts{"Head", "A"}));
  EXPECT_EQ(walk(other), (Texts{"Other", "Z"}));
}

TEST_F(PickListTest, PickdumpPrintsEveryItemHeadFirst) {
  const char* pairs[] = {"3 10 1 1 Size", "", "Small", "S", "Large", "L", nullptr};
  PickItem* head = picklistpairs(pairs);
  // The lines are out of the standard output buffer when pickdump returns: a child
  // that ends without flushing anything still shows them.
  ChildResult child = run_child([&] {
    pickdump(head);
    std::_Exit(0);
  });
  EXPECT_EQ(child.status, 0);
  // The line break comes before each item, so the output ends without one.
  EXPECT_EQ(child.out, "\n'3 10 1 1 Size'   ''\n'Small'   'S'\n'Large'   'L'");

  PickItem bad{};
  // The child's exit status carries the result back: 3 stands for -1, 4 for anything else.
  // std::exit flushes, so text left in the buffer would show up in out.
  ChildResult refused = run_child([&] { std::exit(pickdump(&bad) == -1 ? 3 : 4); });
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.out, "");
}

}  // namespace
}  // namespace casement::testing
