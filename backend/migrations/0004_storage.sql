-- Storage: product photos and shop images, publicly readable by URL. An
-- account writes only objects whose file name starts with the id of one of
-- its businesses ("<folder>/<business id>_<ms>.jpg"): the rule reads the
-- file name, not the folder, and wants a folder.

begin;

insert into storage.buckets (id, name, public)
values ('inventory_images', 'inventory_images', true),
       ('shop_logos', 'shop_logos', true)
on conflict (id) do update set public = true;

create function public.is_own_object_name(p_name text)
returns boolean
language sql stable security definer
set search_path = ''
as $$
    select coalesce(array_length(storage.foldername(p_name), 1), 0) >= 1 and exists (
        select 1 from public.member_business_ids() b
        where b <> ''
          and (storage.filename(p_name) = b or left(storage.filename(p_name), length(b) + 1) = b || '_')
    )
$$;
revoke execute on function public.is_own_object_name(text) from public, anon;
grant execute on function public.is_own_object_name(text) to authenticated, service_role;

create policy shop_objects_read on storage.objects for select to authenticated
    using (bucket_id in ('inventory_images', 'shop_logos') and public.is_own_object_name(name));
create policy shop_objects_create on storage.objects for insert to authenticated
    with check (bucket_id in ('inventory_images', 'shop_logos') and public.is_own_object_name(name));
create policy shop_objects_change on storage.objects for update to authenticated
    using (bucket_id in ('inventory_images', 'shop_logos') and public.is_own_object_name(name))
    with check (bucket_id in ('inventory_images', 'shop_logos') and public.is_own_object_name(name));
create policy shop_objects_remove on storage.objects for delete to authenticated
    using (bucket_id in ('inventory_images', 'shop_logos') and public.is_own_object_name(name));

commit;
